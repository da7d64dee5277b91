#!/usr/bin/env bash
# Installs the project from a build tree into a temporary prefix and builds (and
# runs, headless) a small program against it, once with CMake's find_package and
# once with pkg-config.
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log"

echo "== find_package(Korvel)"
cmake -S "$source_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/cmake-build" > "$work/build.log"
SDL_VIDEODRIVER=dummy timeout 30 "$work/cmake-build/hello"

echo "== Korvel::render and korvel-compare"
KORVEL_RENDER_OUT=$work/cmake.png timeout 30 "$work/cmake-build/hello-render"
"$prefix/bin/korvel-compare" "$work/cmake.png" "$work/cmake.png"

echo "== pkg-config --cflags --libs korvel"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -o "$work/hello-pc" "$source_dir/consumer/hello.cpp" $(pkg-config --cflags --libs korvel)
SDL_VIDEODRIVER=dummy timeout 30 "$work/hello-pc"

echo "== pkg-config --cflags --libs korvel-render"
# shellcheck disable=SC2046
c++ -o "$work/hello-render-pc" "$source_dir/consumer/hello.cpp" $(pkg-config --cflags --libs korvel-render)
KORVEL_RENDER_OUT=$work/pc.png timeout 30 "$work/hello-render-pc"
# Both ways of linking render the same picture; a different one is told apart.
"$prefix/bin/korvel-compare" "$work/pc.png" "$work/cmake.png"
cp "$source_dir/../data/golden_pen.png" "$work/other.png"
if "$prefix/bin/korvel-compare" "$work/pc.png" "$work/other.png" "$work/diff.png"; then
    echo "korvel-compare took two different pictures for the same" >&2
    exit 1
fi

echo "== no font library (the face is built in), no PNG library"
if grep -E '^Requires.*(SDL2_ttf|fontconfig|freetype|png)' "$prefix/lib/pkgconfig/korvel.pc"; then
    echo "korvel.pc asks for a font or PNG library" >&2
    exit 1
fi
if grep -E -i 'ttf|fontconfig|freetype|png' "$prefix/lib/cmake/Korvel/KorvelConfig.cmake"; then
    echo "the CMake package asks for a font or PNG library" >&2
    exit 1
fi
for program in "$work/cmake-build/hello" "$work/hello-pc"; do
    if readelf -d "$program" | grep -E 'NEEDED.*(SDL2_ttf|fontconfig|freetype|png)'; then
        echo "$program needs a font or PNG library" >&2
        exit 1
    fi
done
echo "== no test-injection code in the library"
if nm -C "$prefix/lib/libkorvel.a" 2>/dev/null | grep -E ' [TW] tk::sdl::inject::'; then
    echo "libkorvel.a carries the tests' input injection" >&2
    exit 1
fi
echo "installed library works with CMake and pkg-config"
