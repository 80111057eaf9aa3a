// Holds the working folder's lock, as a run of venoskal or venoskal-make
// takes it, for the seconds given, then lets go: for the Windows tests, which
// have no flock(1). Says "held" once it holds it.
// Usage: hold_folder_lock SECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "guard/guard.h"

int main(int argc, char* argv[])
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    int error = 0;
    if (lock_working_folder(&error) != LOCK_TAKEN) {
        std::printf("not held (%d)\n", error);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    unlock_working_folder();
    return 0;
}
