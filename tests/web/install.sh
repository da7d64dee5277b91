#!/usr/bin/env bash
# The browser package as a user gets it: installs the build into a temporary
# prefix, builds tests/install/consumer against it with emcmake (find_package
# and korvel_web_page), and runs its page in the browser (run.cjs installed).
#   install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1 source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log"
for f in lib/libkorvel.a lib/libSDL2.a lib/cmake/Korvel/KorvelConfig.cmake include/korvel/mKorvel.h \
    share/korvel/web/korvel-demo.html bin/korvel-serve; do
    [[ -f $work/prefix/$f ]] || { echo "the package lacks $f" >&2; exit 1; }
done
emcmake cmake -S "$source_dir/tests/install/consumer" -B "$work/build" \
    -DKorvel_DIR="$work/prefix/lib/cmake/Korvel" >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    exit 1
}
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
for f in hello.html korvel-notices.txt; do
    [[ -f $work/build/$f ]] || { echo "korvel_web_page made no $f" >&2; exit 1; }
done
KORVEL_WEB_BUILD=$work/build node "$source_dir/tests/web/run.cjs" installed
