#!/usr/bin/env bash
# $1: file listing the Qt-free sources, $2: stamp to touch on success.
set -u
hits=$(xargs -r -d '\n' grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt[A-Za-z]*/)?Q[A-Za-z]+(\.h)?[>"]' < "$1")
if [ -n "$hits" ]; then
    echo "error: Qt header included in Qt-free code (move it to a ui/ folder or src/platform/qt):" >&2
    echo "$hits" >&2
    exit 1
fi
touch "$2"
