# The browser build (emscripten). scripts/web builds the libraries from Debian's source packages
# into the toolchain's sysroot and links the header-only ones there, so they are found as on the
# desktop; only the header-only packages, whose CMake files name the host's /usr, are stood in
# for here.
# The sysroot's headers are the compiler's own; naming them again (as pugixml's and Nettle's files
# do) would put them before the compiler's built-in ones.
list(APPEND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES "${EMSCRIPTEN_SYSROOT}/include")
list(APPEND CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES "${EMSCRIPTEN_SYSROOT}/include")
foreach(_target glm::glm nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${_target} INTERFACE IMPORTED)
endforeach()
find_package(pugixml REQUIRED)
find_package(PkgConfig REQUIRED)
# SHA-256 for the saves' digest (OpenSSL on the desktop).
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
# C++20 coroutines: emscripten's libc++ 13 has them as <experimental/coroutine>, which clang 14
# takes with a deprecation warning; web/compat gives them their C++20 header name.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Exceptions are caught in the loaders (JSON, XML, the command line); emscripten turns them off
# by default. WebAssembly's own exceptions, not emscripten's JavaScript ones: every call that may
# throw then costs nothing until it does (a smaller and faster program; browsers have had them
# since 2021-22). The libraries built from source have no exceptions, so they link with either.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# wasm-ld links whole archives as GNU ld does; CMake knows the feature only for the desktop's
# platforms.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
