# The vector builds of the bulk scan: which VENOSKAL_SIMD asks for, and the
# files and definitions (VENOSKAL_BULK_SCAN_*) that this processor and
# compiler take, added to VENOSKAL_CORE_SOURCES and VENOSKAL_CORE_DEFINITIONS.
# AUTO: the widest vector build of the bulk scan the processor has, chosen
# at run time on x86-64, NEON on 64-bit ARM, none elsewhere; AVX2 or SSE2:
# never wider, on x86-64 (for tests and benchmarks of those builds); OFF:
# portable code only, which checks every line on its own.
set(VENOSKAL_SIMD AUTO CACHE STRING "Vector builds of the bulk scan: AUTO, AVX2, SSE2 or OFF")
set_property(CACHE VENOSKAL_SIMD PROPERTY STRINGS AUTO AVX2 SSE2 OFF)
string(TOUPPER "${VENOSKAL_SIMD}" VENOSKAL_SIMD_CHOICE)
if(NOT VENOSKAL_SIMD_CHOICE MATCHES "^(AUTO|AVX2|SSE2|OFF)$")
  message(FATAL_ERROR "VENOSKAL_SIMD must be AUTO, AVX2, SSE2 or OFF, not ${VENOSKAL_SIMD}")
endif()

# For x86-64: SSE2, which every such processor has, and AVX2 and AVX-512BW,
# chosen at run time where the processor has them. For 64-bit ARM: NEON.
# Other processors (s390x among them) take the portable code.
if(NOT VENOSKAL_SIMD_CHOICE STREQUAL "OFF" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The Windows stack is 16-byte aligned only: a 32- or 64-byte vector
  # spilled to it must be moved with unaligned instructions, or the move
  # faults.
  set(VENOSKAL_WIDE_VECTOR_OPTIONS "")
  if(WIN32)
    set(VENOSKAL_WIDE_VECTOR_OPTIONS ";-Wa,-muse-unaligned-vector-move")
  endif()
  list(APPEND VENOSKAL_CORE_SOURCES scan/bulk_scan_sse2.cpp)
  list(APPEND VENOSKAL_CORE_DEFINITIONS VENOSKAL_BULK_SCAN_SSE2)
  if(VENOSKAL_SIMD_CHOICE MATCHES "^(AUTO|AVX2)$")
    list(APPEND VENOSKAL_CORE_SOURCES scan/bulk_scan_avx2.cpp)
    set_source_files_properties(scan/bulk_scan_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mpopcnt;-mbmi;-mpclmul${VENOSKAL_WIDE_VECTOR_OPTIONS}")
    list(APPEND VENOSKAL_CORE_DEFINITIONS VENOSKAL_BULK_SCAN_AVX2)
  endif()
  if(VENOSKAL_SIMD_CHOICE STREQUAL "AUTO")
    list(APPEND VENOSKAL_CORE_SOURCES scan/bulk_scan_avx512.cpp)
    set_source_files_properties(scan/bulk_scan_avx512.cpp PROPERTIES
                                COMPILE_OPTIONS "-mavx512f;-mavx512bw;-mpopcnt;-mbmi;-mpclmul${VENOSKAL_WIDE_VECTOR_OPTIONS}")
    list(APPEND VENOSKAL_CORE_DEFINITIONS VENOSKAL_BULK_SCAN_AVX512)
  endif()
elseif(VENOSKAL_SIMD_CHOICE MATCHES "^(AVX2|SSE2)$" AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(FATAL_ERROR "VENOSKAL_SIMD=${VENOSKAL_SIMD} is a build for x86-64, not ${CMAKE_SYSTEM_PROCESSOR}")
elseif(VENOSKAL_SIMD_CHOICE STREQUAL "AUTO" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$"
       AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # NEON, which every 64-bit ARM processor has.
  list(APPEND VENOSKAL_CORE_SOURCES scan/bulk_scan_neon.cpp)
  list(APPEND VENOSKAL_CORE_DEFINITIONS VENOSKAL_BULK_SCAN_NEON)
endif()

