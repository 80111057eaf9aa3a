# Cross-builds venoskal and its tests for 64-bit ARM Linux with Debian's
# aarch64-linux-gnu compiler. The tests run under QEMU (see tools/cross).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VENOSKAL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VENOSKAL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VENOSKAL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the target's tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VENOSKAL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
