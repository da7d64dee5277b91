#!/usr/bin/env bash
# The sanitizer build's installed package, used from outside the project: a
# program built against it with CMake and with pkg-config links the sanitizers'
# runtime and the suppressions of system libraries by itself, and ends with exit
# code 0 on a real X display, where SDL's start-up leaves libdbus's memory behind
# (LeakSanitizer would end it with 1 otherwise).
set -euo pipefail
build_dir=$1
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-install-asan.XXXXXX")
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"

echo "== find_package(Korvel), no flags of the program's own"
cmake -S "$source_dir/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Debug >"$work/configure.log"
cmake --build "$work/cmake-build" --target hello >"$work/build.log" || {
    cat "$work/build.log"
    exit 1
}

echo "== pkg-config --cflags --libs korvel"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -o "$work/hello-pc" "$source_dir/consumer/hello.cpp" $(pkg-config --cflags --libs korvel)

# A private X server; -displayfd hands back the number of a free display, and
# -noreset keeps it from resetting (and refusing the program) when the display
# check's probe connection leaves.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 800x600x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
[[ -s $work/display ]] || {
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}
display=:$(tr -d '\n' <"$work/display")

for program in "$work/cmake-build/hello" "$work/hello-pc"; do
    echo "== $(basename "$program") on $display"
    status=0
    DISPLAY=$display SDL_VIDEODRIVER=x11 timeout 60 "$program" >"$work/run.log" 2>&1 || status=$?
    if ((status != 0)) || grep -q 'Sanitizer' "$work/run.log"; then
        cat "$work/run.log" >&2
        echo "$program ended with exit code $status" >&2
        exit 1
    fi
done
echo "the sanitizer package's programs link its runtime and suppressions by themselves"
