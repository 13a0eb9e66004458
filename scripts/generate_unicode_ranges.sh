#!/bin/sh
# Regenerates src/foundation/unicoderanges_data.cpp with the ICU of this machine.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -o "$work/generate" "$root/scripts/generate_unicode_ranges.cpp" \
    $(pkg-config --cflags --libs icu-uc)
"$work/generate" > "$root/src/foundation/unicoderanges_data.cpp"
echo "wrote $root/src/foundation/unicoderanges_data.cpp" >&2
