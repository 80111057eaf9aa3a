# Cross-builds venoskal and its tests for s390x Linux, a big-endian machine,
# with Debian's s390x-linux-gnu compiler. The tests run under QEMU (see
# tools/cross).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(VENOSKAL_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_C_COMPILER ${VENOSKAL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VENOSKAL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the target's tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VENOSKAL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
