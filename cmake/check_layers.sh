#!/usr/bin/env bash
# $1: the layer table (lines "subsystem dep dep ..."), $2: the source tree (src/, tests/, bench/).
# Exits 1 and lists every include of a subsystem that the including file's library may not use,
# every Qt part included from Qt-free code, and code of a card family (or any folder inside a
# container such as cards/) that has no row.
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
        if (split(f[1], c, "/") == 2) container[c[1]] = 1
        for (i = 2; i <= n; ++i) allowed[f[1], f[i]] = 1
    }
    bad = 0
}
# The subsystem a path names (relative to src/, tests/ or bench/, or an include), setting `rest`
# to what follows it; "" for none, and "?" before the folder of a family that has no row.
function subsystem_of(path,    p, n) {
    n = split(path, p, "/")
    if (n >= 3 && ((p[1] "/" p[2]) in known)) {
        rest = substr(path, length(p[1]) + length(p[2]) + 3)
        return p[1] "/" p[2]
    }
    if (n >= 2 && (p[1] in known)) {
        rest = substr(path, length(p[1]) + 2)
        return p[1]
    }
    rest = ""
    if (n >= 3 && (p[1] in container)) return "?" p[1] "/" p[2]
    return ""
}
FNR == 1 {
    sub_ = subsystem_of(substr(FILENAME, index(FILENAME, "/") + 1))
    inQt = (rest ~ /(^|\/)ui\//) || (FILENAME ~ /^src\/platform\/qt\//)
    if (sub_ ~ /^\?/) {
        printf "%s:1: %s is not in the layer table\n", FILENAME, substr(sub_, 2)
        bad = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*"[a-z_]+\// {
    if (!(sub_ in known)) next
    match($0, /"[^"]*"/)
    path = substr($0, RSTART + 1, RLENGTH - 2)
    target = subsystem_of(path)
    if (target == "") next
    if (target ~ /^\?/) {
        printf "%s:%d: %s includes %s, but %s is not in the layer table\n", FILENAME, FNR, sub_, path, substr(target, 2)
        bad = 1
    } else if (target != sub_ && !((sub_, target) in allowed)) {
        printf "%s:%d: %s may not include %s (a %s header)\n", FILENAME, FNR, sub_, path, target
        bad = 1
    } else if (!inQt && (rest ~ /^ui\// || (target == "platform" && rest ~ /^qt\//))) {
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
