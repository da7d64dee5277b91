# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads):
#   cmake -DCMAKE_TOOLCHAIN_FILE=PREFIX/share/korvel/mingw-w64.cmake -DCMAKE_PREFIX_PATH=PREFIX ...
# Programs are linked statically (C and C++ runtimes, threads, and the libraries
# found under the prefixes), so an .exe runs on a plain Windows with nothing beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVEL_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix flavour: std::thread, std::mutex and friends need it with GCC 12.
find_program(CMAKE_C_COMPILER NAMES ${KORVEL_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${KORVEL_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KORVEL_MINGW_TRIPLET}-windres)
find_program(CMAKE_AR NAMES ${KORVEL_MINGW_TRIPLET}-gcc-ar-posix ${KORVEL_MINGW_TRIPLET}-ar)
find_program(CMAKE_RANLIB NAMES ${KORVEL_MINGW_TRIPLET}-gcc-ranlib-posix ${KORVEL_MINGW_TRIPLET}-ranlib)

# Libraries and headers come from the mingw-w64 sysroot and the given prefixes only,
# never from the build machine; programs (code generators, pkg-config) from the host.
# An installed Korvel package next to this file (PREFIX/share/korvel/) is searched too.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVEL_MINGW_TRIPLET})
get_filename_component(_korvel_prefix "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(EXISTS "${_korvel_prefix}/lib/cmake/Korvel/KorvelConfig.cmake")
  list(APPEND CMAKE_FIND_ROOT_PATH "${_korvel_prefix}")
  list(APPEND CMAKE_PREFIX_PATH "${_korvel_prefix}")
endif()
foreach(_korvel_dir IN LISTS CMAKE_PREFIX_PATH)
  get_filename_component(_korvel_dir "${_korvel_dir}" ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_korvel_dir}")
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives first, so find_library picks libz.a over an import library.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .dll.a .lib)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
