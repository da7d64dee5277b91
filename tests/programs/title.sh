#!/usr/bin/env bash
# title.sh PROGRAM: runs copies of the title program under names a student may
# give a program, and checks the title each reports.
set -uo pipefail
program=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/korvel-title.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failed=0

# check NAME EXPECTED_HEX [ARGS...]
check() {
    local name=$1 expected=$2 out
    shift 2
    cp "$program" "$dir/$name"
    out=$(timeout 30 "$dir/$name" "$@")
    local status=$?
    if ((status != 0)) || [[ $out != "title=$expected" ]]; then
        echo "FAIL $name $*: exit code $status, got '$out', expected 'title=$expected'"
        failed=1
    else
        echo "ok   $name $*: $out"
    fi
    rm -f "$dir/$name"
}

check plain 706c61696e
# UTF-8 letters that Windows-1252 has become its bytes: "Übung" is DC 62 75 6E 67.
check "$(printf '\xc3\x9cbung')" dc62756e67
check "$(printf 'Caf\xc3\xa9 \xe2\x82\xac')" 436166e92080
# A name that is not UTF-8 (Latin-1 bytes) and a character the set lacks keep
# their bytes.
check "$(printf '\xdcbung')" dc62756e67
check "$(printf 'x\xe6\x97\xa5')" 78e697a5
# Rebuilt while running: the file at its path is a new one; the title is still
# the file's name, without the kernel's " (deleted)".
check prog 70726f67 --replace-self
# A file whose name itself ends in " (deleted)" keeps it.
check "a (deleted)" 61202864656c6574656429
exit $failed
