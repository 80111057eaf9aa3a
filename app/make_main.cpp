/*
 * Entry point of venoskal-make: ignores the file-size signal, then returns make_run's status
 * unchanged.
 */
#include "app/make_run.h"
#include "guard/guard.h"

int main(int argc, char* argv[])
{
    ignore_file_size_signal();
    return make_run(argc, argv);
}
