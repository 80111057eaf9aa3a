#include "draft/working_memory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

void* working_memory(std::size_t size)
{
    // Committed pages are zeroed when first touched.
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
