#!/usr/bin/env bash
# Checks the resources of Windows programs as built: each has its icon, version
# information naming the program, and a manifest that declares it DPI-aware
# (per monitor, version 2 where Windows has it), so Windows shows its pixels
# sharp at 125 or 150 % instead of scaling them up blurred.
#   tests/wine/check-resources.sh WINDRES PROGRAM.exe|FOLDER...   (every .exe in a FOLDER)
set -uo pipefail
windres=$1
shift
programs=()
for item in "$@"; do
    if [[ -d $item ]]; then
        mapfile -t -O "${#programs[@]}" programs < <(find "$item" -name '*.exe' | sort)
    else
        programs+=("$item")
    fi
done
if ((${#programs[@]} == 0)); then
    echo "FAIL no programs to check in: $*"
    exit 1
fi
failed=0
for exe in "${programs[@]}"; do
    name=$(basename "$exe" .exe)
    if ! rc=$("$windres" -i "$exe" -O rc 2>&1); then
        echo "FAIL $name: windres cannot read its resources: $rc"
        failed=1
        continue
    fi
    problems=()
    grep -q 'RT_ICON' <<<"$rc" || problems+=("no icon")
    grep -q 'RT_GROUP_ICON' <<<"$rc" || problems+=("no icon group")
    grep -q "VALUE \"OriginalFilename\", \"$name.exe\"" <<<"$rc" || problems+=("no version information naming $name.exe")
    grep -q 'RT_MANIFEST' <<<"$rc" || problems+=("no manifest")
    grep -q 'dpiAwareness.*PerMonitorV2' <<<"$rc" || problems+=("the manifest declares no PerMonitorV2 DPI awareness")
    grep -q 'dpiAware .*true/pm' <<<"$rc" || problems+=("the manifest declares no dpiAware true/pm")
    if ((${#problems[@]})); then
        printf 'FAIL %s: %s\n' "$name" "$(IFS=';'; echo "${problems[*]}")"
        failed=1
    else
        echo "ok   $name: icon, version information, DPI-aware manifest"
    fi
done
exit "$failed"
