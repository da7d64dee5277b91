#!/usr/bin/env bash
# tests/wine/run's report, with a stand-in for wine that runs the "program" (a
# shell command) itself: what passes through untouched, and what a failing or
# silent program adds on standard error.
set -uo pipefail
run=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/run
work=$(mktemp -d "${TMPDIR:-/tmp}/korvel-wine-run-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/prefix"
printf '#!/bin/sh\nexec sh -c "$1"\n' >"$work/bin/wine"
chmod +x "$work/bin/wine"
export PATH=$work/bin:$PATH KORVEL_WINE_SESSION=1 WINEPREFIX=$work/prefix

failures=0
# case NAME COMMAND STATUS STDOUT STDERR-PATTERN: stdout must be exactly STDOUT,
# stderr must match the extended regular expression (in which . also matches a
# newline; an empty one: stderr must be empty).
case_() {
    local name=$1 command=$2 want_status=$3 want_out=$4 want_err=$5 status out err
    timeout 30 "$run" "$command" >"$work/out" 2>"$work/err"
    status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
    local ok=1
    ((status == want_status)) || ok=0
    [[ $out == "$want_out" ]] || ok=0
    if [[ -z $want_err ]]; then [[ -z $err ]] || ok=0; else [[ $err =~ $want_err ]] || ok=0; fi
    if ((ok)); then
        echo "ok: $name"
    else
        echo "FAILED: $name: status $status (want $want_status)"
        echo "  stdout: $out"
        echo "  stderr: $err"
        failures=$((failures + 1))
    fi
}

case_ "output and status 0 pass through unchanged" 'echo listed; echo note >&2' 0 listed '^note$'
case_ "a failure keeps its status and output, and says its exit code" \
    'echo "[  FAILED  ] x"; exit 1' 1 '[  FAILED  ] x' 'ended with exit code 1$'
case_ "a silent failure says so" 'exit 5' 5 '' \
    'exit code 5 \(possibly an access violation.*printed nothing'
case_ "a silent success says so" 'true' 0 '' 'ended with exit code 0.*printed nothing'
case_ "only standard error counts as output" 'echo e >&2; exit 3' 3 '' 'exit code 3$'
rmdir "$work/prefix"
mkdir "$work/other"
WINEPREFIX=$work/other case_ "a vanished prefix is named" 'rmdir "$WINEPREFIX"; exit 1' 1 '' \
    'prefix .* is gone'
((failures == 0))
