#!/usr/bin/env bash
# The Windows package as a student on Linux uses it: installs the cross build
# into a temporary prefix, builds a small program against it with the installed
# toolchain file and find_package(Korvel), with a toolchain file that only names
# the compilers, and with its pkg-config file; checks that each program stands
# alone and is a window program, and runs them headless under Wine.
#   tests/install/run-windows.sh BUILD_DIR
set -euo pipefail
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
for f in lib/libkorvel.a lib/libSDL2.a lib/libpng16.a lib/libz.a include/korvel/mKorvel.h \
    lib/cmake/Korvel/KorvelConfig.cmake lib/pkgconfig/korvel.pc share/korvel/mingw-w64.cmake; do
    [[ -f $prefix/$f ]] || { echo "the package lacks $f"; exit 1; }
done

echo "== cmake -DCMAKE_TOOLCHAIN_FILE=PREFIX/share/korvel/mingw-w64.cmake -DCMAKE_PREFIX_PATH=PREFIX"
# Moved after installing: nothing in the package may point back into the build tree.
mv "$prefix" "$work/moved"
prefix=$work/moved
if ! cmake -S "$here/consumer" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/share/korvel/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    exit 1
fi
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
# Korvel::korvel makes a window program of it (no console window beside it).
"$here/../wine/check-programs.sh" x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm \
    "gui:$work/build/hello.exe"
SDL_VIDEODRIVER=dummy timeout 60 "$here/../wine/run" "$work/build/hello.exe"
echo "the installed Windows package builds a program that runs on its own"

echo "== a toolchain file that names the compilers and nothing else"
# As an IDE's or another project's toolchain file would: no -static, no
# -mwindows. The program stands alone all the same, since Korvel::korvel brings
# both; its pkg-config file gives the same.
cat >"$work/bare.cmake" <<EOT
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOT
if ! cmake -S "$here/consumer" -B "$work/bare" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/bare.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/bare-configure.log" 2>&1; then
    cat "$work/bare-configure.log"
    exit 1
fi
cmake --build "$work/bare" >"$work/bare-build.log" 2>&1 || { cat "$work/bare-build.log"; exit 1; }
# pkg-config, with the package's file alone.
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= pkg-config --exists korvel ||
    { echo "pkg-config does not find korvel.pc in $prefix/lib/pkgconfig"; exit 1; }
read -ra pc < <(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= pkg-config --cflags --libs korvel)
x86_64-w64-mingw32-g++-posix "$here/consumer/hello.cpp" "${pc[@]}" -o "$work/hello-pc.exe" \
    >"$work/pc.log" 2>&1 || { echo "x86_64-w64-mingw32-g++-posix hello.cpp ${pc[*]} failed:"; cat "$work/pc.log"; exit 1; }
"$here/../wine/check-programs.sh" x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm \
    "gui:$work/bare/hello.exe" "gui:$work/hello-pc.exe"
SDL_VIDEODRIVER=dummy timeout 60 "$here/../wine/run" "$work/hello-pc.exe"
echo "a bare toolchain file and pkg-config build programs that stand alone too"
