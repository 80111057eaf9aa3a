// POSIX paths are bytes, which venoskal-make takes for UTF-8: they go to the
// system as they are.
#include "draft/draft_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

char** arguments_in_utf8(int, char* argv[])
{
    return argv;
}

std::FILE* open_draft(const char* path)
{
    return std::fopen(path, "rb");
}

std::FILE* standard_input()
{
    return stdin;
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool enter_folder_of(const char* path)
{
    const char* name = base_name(path);
    if (name == path)
        return true;
    // "/kolvane.txt" is in the root folder.
    std::string folder(path, name == path + 1 ? 1 : static_cast<std::size_t>(name - path - 1));
    return chdir(folder.c_str()) == 0;
}

bool same_file_name(const char* name, const char* other)
{
    return std::strcmp(name, other) == 0;
}

NameKind folder_kind_of(const char* name)
{
    struct stat st;
    if (lstat(name, &st) != 0)
        return NOT_A_FOLDER;
    if (S_ISDIR(st.st_mode))
        return A_FOLDER;
    return S_ISLNK(st.st_mode) && stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? A_LINK_TO_A_FOLDER : NOT_A_FOLDER;
}

bool write_pieces(std::FILE* file, const Piece* pieces, std::size_t count)
{
    // Nothing may wait in the stream's buffer: the pieces go to its
    // descriptor straight.
    if (std::fflush(file) != 0)
        return false;
    constexpr std::size_t BATCH = 64;
    static_assert(BATCH <= IOV_MAX, "a batch that writev takes");
    iovec batch[BATCH];
    for (std::size_t done = 0; done < count;) {
        std::size_t taken = count - done < BATCH ? count - done : BATCH;
        for (std::size_t i = 0; i < taken; ++i)
            batch[i] = {const_cast<unsigned char*>(pieces[done + i].bytes), pieces[done + i].size};
        // A write may take fewer bytes than asked: the rest is asked again.
        iovec* next = batch;
        std::size_t left = taken;
        while (left > 0) {
            ssize_t written = writev(fileno(file), next, static_cast<int>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            auto bytes = static_cast<std::size_t>(written);
            while (left > 0 && bytes >= next->iov_len) {
                bytes -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<unsigned char*>(next->iov_base) + bytes;
                next->iov_len -= bytes;
            }
        }
        done += taken;
    }
    return true;
}

void* working_memory(std::size_t size)
{
    // One region serves every call, each taking the next part of it, so that
    // the tables share their huge pages. Mapped anonymous memory is zeroed;
    // a huge page must be aligned to one, so the region's start is aligned.
    constexpr std::size_t HUGE_PAGE = 2u << 20;
    constexpr std::size_t REGION = 5 * HUGE_PAGE;
    static unsigned char* region = nullptr;
    static std::size_t taken = 0;
    if (region == nullptr) {
        void* mapped = mmap(nullptr, REGION + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto at = reinterpret_cast<std::uintptr_t>(mapped);
        region = reinterpret_cast<unsigned char*>((at + HUGE_PAGE - 1) & ~static_cast<std::uintptr_t>(HUGE_PAGE - 1));
#ifdef MADV_HUGEPAGE
        // Only a hint: without huge pages the memory is used as it is.
        madvise(region, REGION, MADV_HUGEPAGE);
#endif
    }
    // Each part starts on a cache line.
    size = (size + 63) / 64 * 64;
    if (size > REGION - taken)
        return nullptr;
    void* part = region + taken;
    taken += size;
    return part;
}
