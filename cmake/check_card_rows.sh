#!/usr/bin/env bash
# $1: the source tree; $2 (optional): a file of sources still to be named, one path a line.
# Exits 1 and lists every card row whose parameter index is a bare number and every bare number
# a case of a card's parameter switch holds (a case inside a function whose name holds
# "Parameter"). A listed source that holds none fails too, so the list only shrinks.
set -u
root=$1
todo=${2:-/dev/null}
files=$(cd "$root" && find src/cards src/sampler -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ -n "$files" ] || exit 0
cd "$root" && printf '%s\n' "$files" | xargs -d '\n' awk -v todo="$todo" '
BEGIN {
    while ((getline line < todo) > 0)
        if (line !~ /^[ \t]*(#|$)/) listed[line] = 1
}
FNR == 1 { depth = 0; inside = -1 }
{
    code = $0
    gsub(/"([^"\\]|\\.)*"/, "\"\"", code)
    sub(/\/\/.*/, "", code)
    # A function whose name holds "Parameter": its body is a parameter switch.
    if (inside < 0 && code ~ /[A-Za-z_]*Parameter[A-Za-z_]*\(/ && code !~ /;[ \t]*$/ && code !~ /^[ \t]*(if|for|while|return|switch)[ (]/)
        pending = 1
    row = code ~ /^[ \t]*\{\{?[ \t]*-?[0-9]+[ \t]*,[ \t]*("|ControlKind::)/
    bare = inside >= 0 && code ~ /(^|[^A-Za-z_])case[ \t]+-?[0-9]+[ \t]*:/
    if (row || bare) {
        found[FILENAME] = 1
        if (!(FILENAME in listed)) {
            printf "%s:%d: %s\n", FILENAME, FNR, (row ? "a row with a bare parameter index" : "a bare case in a parameter switch")
            bad = 1
        }
    }
    n = split(code, ch, "")
    for (i = 1; i <= n; ++i) {
        if (ch[i] == "{") {
            if (pending && inside < 0) { inside = depth; pending = 0 }
            ++depth
        } else if (ch[i] == "}") {
            --depth
            if (depth == inside) inside = -1
        }
    }
    if (code ~ /;[ \t]*$/ && inside < 0) pending = 0
}
END {
    for (f in listed)
        if (!(f in found)) { printf "%s: holds no bare number now: take it off the list\n", f; bad = 1 }
    exit bad
}'
