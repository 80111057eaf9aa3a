# Installed: the two binaries and their manual pages, nothing else.
include(GNUInstallDirs)
install(TARGETS venoskal venoskal-make RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES venoskal.1 venoskal-make.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME venoskal)
set(CPACK_PACKAGE_CONTACT "venoskal maintainers <maintainers@venoskal.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check a Shift-JIS kana dictionary and build its row index")
set(CPACK_PACKAGE_DESCRIPTION [=[venoskal reads kolvane.dic, a dictionary of Japanese kana entries in
Shift-JIS (code page 932) grouped in 70 rows by the first hiragana of each
header, from the working directory in one pass. It stops at the first line
that breaks the format or the order of the rows with a fixed message, and,
when the whole dictionary is sound, writes kolvane.idx: where each row lies
in the dictionary, so that a program can go straight to the entries of one
kana.
.
venoskal-make makes kolvane.dic and kolvane.idx from a draft in UTF-8 whose
entries may stand in any order: it reports every fault of the draft at once,
each at its line and column as compilers do, and writes both files only
when there is none.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package is for its target, not for the machine that builds
# it (whose architecture CPack takes otherwise).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE s390x)
  endif()
endif()
set(CPACK_STRIP_FILES ON)
# The copyright file, the changelog and the compressed manual page.
set(CPACK_VENOSKAL_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb-docs.cmake")
include(CPack)

