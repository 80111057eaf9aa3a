# nlohmann_json::nlohmann_json, from Debian's nlohmann-json3-dev. A native
# build finds its CMake package. Its headers hold no code of the machine's,
# so a cross build takes the same ones; but the folder they are in,
# /usr/include, holds the build machine's C library too, which a cross
# compiler must not see: the build links to the one folder, nlohmann, from a
# folder of its own.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3.10 REQUIRED CONFIG)
  return()
endif()
find_path(VENOSKAL_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VENOSKAL_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "No nlohmann/json.hpp in /usr/include: install the package nlohmann-json3-dev")
endif()
set(VENOSKAL_JSON_LINK_DIR ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${VENOSKAL_JSON_LINK_DIR})
file(CREATE_LINK ${VENOSKAL_JSON_INCLUDE_DIR}/nlohmann ${VENOSKAL_JSON_LINK_DIR}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${VENOSKAL_JSON_LINK_DIR})
