#include "draft/working_memory.h"

#include <sys/mman.h>

#include <cstdint>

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
