// The memory of a run's tables and of its draft: one region, taken once
// and kept until the process ends. One file per platform implements this
// header: working_memory_posix.cpp and working_memory_windows.cpp.
#pragma once

#include <cstddef>

// size bytes of the region, zeroed; null when the region cannot be had or
// has no room left. Where the system has huge pages (Linux), they are asked
// for, so that touching the tables costs a fault for each 2 MiB rather than
// for each 4 KiB.
void* working_memory(std::size_t size);
