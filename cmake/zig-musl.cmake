# The release build's toolchain: zig's clang with its bundled musl and libc++, linking fully
# static executables. Set KEELCERT_ZIG_DIR (zig with the bin/ wrappers of
# scripts/release/fetch-zig) and KEELCERT_SYSROOT (where the dependencies are installed).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KEELCERT_ZIG_DIR KEELCERT_SYSROOT)

set(CMAKE_C_COMPILER "${KEELCERT_ZIG_DIR}/bin/cc")
set(CMAKE_CXX_COMPILER "${KEELCERT_ZIG_DIR}/bin/c++")
set(CMAKE_AR "${KEELCERT_ZIG_DIR}/bin/ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${KEELCERT_ZIG_DIR}/bin/ranlib" CACHE FILEPATH "")

# Nothing from the build machine's libraries or headers; its programs (perl, pkg-config) are fine.
set(CMAKE_FIND_ROOT_PATH "${KEELCERT_SYSROOT}")
set(CMAKE_PREFIX_PATH "${KEELCERT_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(OPENSSL_USE_STATIC_LIBS TRUE)
# zig leaves the stack protector off and debug information on unless told otherwise. File names
# that reach the executable (the libraries' __FILE__ in their error and allocation records) are
# made relative to the source, build, sysroot and toolchain directories, so a build elsewhere
# gives the same file.
set(_keelcert_flags "-ffunction-sections -fdata-sections -fstack-protector-strong -g0")
foreach(dir IN ITEMS "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}" "${KEELCERT_SYSROOT}" "${KEELCERT_ZIG_DIR}")
  string(APPEND _keelcert_flags " -ffile-prefix-map=${dir}/=")
endforeach()
set(CMAKE_C_FLAGS_INIT "${_keelcert_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_keelcert_flags}")
# Every executable of this toolchain is a release file: static and stripped.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections -Wl,--strip-all")
