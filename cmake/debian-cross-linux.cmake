# What every cross-build for Linux with one of Debian's cross compilers
# shares: the toolchain file that includes this sets CMAKE_SYSTEM_PROCESSOR
# and VENOSKAL_CROSS_TRIPLE first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VENOSKAL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VENOSKAL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the target's tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VENOSKAL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
