# Cross-builds venoskal and its tests for 64-bit ARM Linux with Debian's
# aarch64-linux-gnu compiler. The tests run under QEMU (see tools/cross).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VENOSKAL_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
