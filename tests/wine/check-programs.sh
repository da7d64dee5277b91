#!/usr/bin/env bash
# Checks Windows programs as built, without running them:
#   - each is of the kind it should be: "gui" programs have the Windows GUI
#     subsystem (no console window opens beside them), "console" ones the console;
#   - each imports DLLs of Windows itself only (SDL2, libpng, zlib and the C++ and
#     thread runtimes are linked in, so nothing needs to lie beside the .exe);
#   - each has a main of its own and no SDL_main (SDL's renaming of main is off).
#   tests/wine/check-programs.sh OBJDUMP NM KIND:PROGRAM.exe...
set -uo pipefail
objdump=$1 nm=$2
shift 2
# The DLLs every Windows since 7 has in its system folder.
system_dlls=" advapi32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll "
system_dlls+=" setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
failed=0
fail() {
    echo "FAIL $1: $2"
    failed=1
    this_failed=1
}
for item in "$@"; do
    kind=${item%%:*} exe=${item#*:} this_failed=0
    name=$(basename "$exe")
    if ! headers=$("$objdump" -p "$exe" 2>&1); then
        fail "$name" "objdump cannot read it: $headers"
        continue
    fi
    subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$headers")
    case $kind in
        gui) [[ $subsystem == 00000002 ]] || fail "$name" "subsystem $subsystem, expected 2 (Windows GUI)" ;;
        console) [[ $subsystem == 00000003 ]] || fail "$name" "subsystem $subsystem, expected 3 (console)" ;;
        *) fail "$name" "unknown kind $kind" ;;
    esac
    while read -r dll; do
        [[ $system_dlls == *" ${dll,,} "* ]] || fail "$name" "needs $dll, which Windows does not have"
    done < <(awk '/DLL Name:/ { print $3 }' <<<"$headers")
    symbols=$("$nm" "$exe" 2>/dev/null)
    grep -qE ' T main$' <<<"$symbols" || fail "$name" "has no main of its own"
    grep -qE ' SDL_main$' <<<"$symbols" && fail "$name" "has an SDL_main: SDL renamed a main"
    ((this_failed)) || echo "ok $name ($kind, imports only Windows' own DLLs)"
done
exit "$failed"
