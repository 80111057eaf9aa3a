// Writing a new file whole, the same on every platform.
#include <cstdio>

#include "replace/replace.h"

bool write_new_file(char* name, const char* replaced, bool (*write)(std::FILE*), bool* not_made)
{
    std::FILE* file = nullptr;
    NewFileResult made = create_new_file(name, replaced, &file);
    *not_made = made == NEW_FILE_NOT_MADE;
    if (made != NEW_FILE_MADE)
        return false;
    // The writer's bytes go to the file as it hands them over, in pieces
    // as large as it has them; nothing waits in the stream.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool written = write(file);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written)
        remove_new_file();
    return written;
}
