# The fuzzer: the tool's routines built again with the fuzzing seam (a run
# that ends throws instead of ending the process) and with the sanitizers,
# and the target that drives them. Needs clang.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VENOSKAL_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

set(VENOSKAL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

add_library(venoskal_fuzz_core STATIC ${VENOSKAL_CORE_SOURCES})
target_include_directories(venoskal_fuzz_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(venoskal_fuzz_core PUBLIC VENOSKAL_FUZZING ${VENOSKAL_CORE_DEFINITIONS})
target_compile_options(venoskal_fuzz_core PUBLIC -fsanitize=fuzzer-no-link ${VENOSKAL_FUZZ_FLAGS})
target_link_libraries(venoskal_fuzz_core PUBLIC nlohmann_json::nlohmann_json PRIVATE venoskal_warnings)

# The tests' file routines serve the fuzzer too.
add_executable(venoskal_fuzz fuzz/fuzz_target.cpp fuzz/reference.cpp tests/support/files.cpp)
target_include_directories(venoskal_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(venoskal_fuzz PRIVATE venoskal_fuzz_core venoskal_warnings)
target_link_options(venoskal_fuzz PRIVATE -fsanitize=fuzzer ${VENOSKAL_FUZZ_FLAGS})

# venoskal-make's fuzzer: drafts, judged against venoskal on what it writes.
add_executable(venoskal_make_fuzz fuzz/make_fuzz_target.cpp tests/support/files.cpp)
target_include_directories(venoskal_make_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(venoskal_make_fuzz PRIVATE venoskal_fuzz_core venoskal_warnings)
target_link_options(venoskal_make_fuzz PRIVATE -fsanitize=fuzzer ${VENOSKAL_FUZZ_FLAGS})

# The language server's fuzzer: what a client writes, through the reader and
# every handler.
add_executable(venoskal_lsp_fuzz fuzz/lsp_fuzz_target.cpp tests/support/memory_channel.cpp)
target_include_directories(venoskal_lsp_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(venoskal_lsp_fuzz PRIVATE venoskal_fuzz_core venoskal_warnings)
target_link_options(venoskal_lsp_fuzz PRIVATE -fsanitize=fuzzer ${VENOSKAL_FUZZ_FLAGS})
