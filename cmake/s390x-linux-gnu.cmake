# Cross-builds venoskal and its tests for s390x Linux, a big-endian machine,
# with Debian's s390x-linux-gnu compiler. The tests run under QEMU (see
# tools/cross).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VENOSKAL_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-linux.cmake)
