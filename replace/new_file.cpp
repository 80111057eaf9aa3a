// The new files' record, and a new file written whole, the same on every
// platform.
#include "replace/new_file.h"

#include <cstdio>
#include <cstring>

#include "replace/replace.h"

NewFile new_file = {{}, 0, -1};
NewFile aside_file = {{}, 0, -1};

void record_new_file(const char* name, int descriptor)
{
    std::memcpy(new_file.name, name, std::strlen(name) + 1);
    new_file.descriptor = descriptor;
    new_file.named = 1;
}

void record_new_file_aside()
{
    std::memcpy(aside_file.name, new_file.name, sizeof aside_file.name);
    aside_file.descriptor = new_file.descriptor;
    aside_file.named = new_file.named;
    new_file.named = 0;
    new_file.descriptor = -1;
}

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
