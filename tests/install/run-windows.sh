#!/usr/bin/env bash
# The Windows package as a student on Linux uses it: installs the cross build
# into a temporary prefix, builds a small program against it with the installed
# toolchain file and find_package(Korvel), checks that the program stands alone,
# and runs it headless under Wine.
#   tests/install/run-windows.sh BUILD_DIR
set -euo pipefail
build_dir=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
for f in lib/libkorvel.a lib/libSDL2.a lib/libpng16.a lib/libz.a include/korvel/mKorvel.h \
    lib/cmake/Korvel/KorvelConfig.cmake share/korvel/mingw-w64.cmake; do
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
"$here/../wine/check-programs.sh" x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm \
    "console:$work/build/hello.exe"
SDL_VIDEODRIVER=dummy timeout 60 "$here/../wine/run" "$work/build/hello.exe"
echo "the installed Windows package builds a program that runs on its own"
