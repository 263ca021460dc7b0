#!/usr/bin/env bash
# $1: the layer table (lines "subsystem dep dep ..."), $2: the source tree (src/, tests/, bench/).
# Exits 1 and lists every include of a subsystem that the including file's library may not use,
# and every Qt part included from Qt-free code.
set -u
table=$1
root=$2
files=$(cd "$root" && find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
[ -n "$files" ] || exit 0
cd "$root" && printf '%s\n' "$files" | xargs -d '\n' awk -v table="$table" '
BEGIN {
    while ((getline line < table) > 0) {
        n = split(line, f, " ")
        if (n == 0) continue
        known[f[1]] = 1
        for (i = 2; i <= n; ++i) allowed[f[1], f[i]] = 1
    }
    bad = 0
}
FNR == 1 {
    split(FILENAME, parts, "/")
    sub_ = parts[2]
    inQt = (FILENAME ~ "^[a-z]+/[a-z_]+/(.*/)?ui/") || (FILENAME ~ "^src/platform/qt/") || (FILENAME ~ "^tests/platform/ui/")
}
/^[ \t]*#[ \t]*include[ \t]*"[a-z_]+\// {
    if (!(sub_ in known)) next
    match($0, /"[^"]*"/)
    path = substr($0, RSTART + 1, RLENGTH - 2)
    split(path, p, "/")
    target = p[1]
    if (!(target in known)) next
    if (target != sub_ && !((sub_, target) in allowed)) {
        printf "%s:%d: %s may not include %s (a %s header)\n", FILENAME, FNR, sub_, path, target
        bad = 1
    } else if (!inQt && (p[2] == "ui" || path ~ /^platform\/qt\//)) {
        printf "%s:%d: Qt-free code may not include %s\n", FILENAME, FNR, path
        bad = 1
    }
}
END { exit bad }
'
rc=$?
if [ $rc -ne 0 ]; then
    echo "error: include against the layer order (cmake/layers.cmake)" >&2
    exit 1
fi
