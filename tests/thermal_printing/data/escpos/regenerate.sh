#!/bin/sh
# Remakes every golden .bin and .txt listing from its .case.json with receipt-bytes.
# Usage: regenerate.sh <path to receipt-bytes> [case ...]
# Review the .txt diffs like code before committing them.
set -eu
tool=$1
shift
cd "$(dirname "$0")"
[ $# -gt 0 ] || set -- *.case.json
for case in "$@"; do
    stem=${case%.case.json}
    "$tool" --case "$case" --out "$stem.bin" --listing "$stem.txt"
done
