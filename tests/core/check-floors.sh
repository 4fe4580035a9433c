#!/usr/bin/env bash
# Fails when a file of app/ (or recorder/, tools/) includes a header of a floor above its own.
# Usage: check-floors.sh <repository>
set -euo pipefail
cd "$1"

# The floors each folder may include, its own among them.
declare -A allowed=(
    [core]="core"
    [watermark]="core watermark"
    [library]="core library"
    [media]="core watermark library media"
    [share]="core watermark library media share"
    [shell]="core watermark library media share shell"
    [recorder]="core"
    [tools]="core watermark library media share"
)

status=0
while IFS= read -r -d '' file; do
    case $file in
        recorder/*) floor=recorder ;;
        tools/*) floor=tools ;;
        app/main.cpp) continue ;;
        *) floor=${file#app/}; floor=${floor%%/*} ;;
    esac
    [[ -n ${allowed[$floor]:-} ]] || continue
    while IFS= read -r included; do
        target=${included%%/*}
        [[ -n ${allowed[$target]:-} ]] || continue   # not a floor: Qt, a form, a sibling file
        if [[ " ${allowed[$floor]} " != *" $target "* ]]; then
            echo "$file includes \"$included\", a floor above $floor" >&2
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find app recorder tools -type f \( -name '*.h' -o -name '*.cpp' \) -print0 2>/dev/null)
exit $status
