#!/usr/bin/env bash
# The real loader: builds tests/wine/loadtest.cpp with mingw-w64 and runs it
# under Wine against BUILD/VDSkin.dll, with the list of resources taken from
# BUILD/stage (every staged file must be found by its lower-case name and
# hold the staged bytes) and the references `skin refs` resolves (each
# resolved again by the program and found by the loader).
#   tests/wine/run.sh BUILD        (MODULE names another module of the same staged tree;
#                                   uses BUILD/skin, or SKIN)
# Wine runs headless in a fresh prefix in a temporary folder (WINEPREFIX
# overrides it, to reuse a prefix). COMPANY and COPYRIGHT give the version
# record's two build settings when they are not the defaults.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
module=${MODULE:-$build/VDSkin.dll}
stage=$build/stage
[ -f "$module" ] || { echo "no module at $module" >&2; exit 2; }
[ -d "$stage" ] || { echo "no staged tree at $stage" >&2; exit 2; }
# Debian 12 has no wine64 on PATH: `wine` (package wine) starts
# /usr/lib/wine/wine64 (package wine64), which also works on its own.
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "Wine is not installed" >&2; exit 2; }
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

tmp=$(mktemp -d)
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$tmp/prefix
  own_prefix=1
fi
cleanup() {
  # Stop the wineserver of our own prefix only.
  if [ -n "$own_prefix" ]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# The test program: rebuilt only when its source is newer.
exe=$build/wine/loadtest.exe
mkdir -p "$build/wine"
if [ ! -f "$exe" ] || [ "$here/loadtest.cpp" -nt "$exe" ] || [ "$here/common.h" -nt "$exe" ]; then
  x86_64-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -municode -static \
    -o "$exe" "$here/loadtest.cpp" -lversion
fi

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# Every staged file (the staged tree holds the locale folders only), with
# its Windows path: one awk for the whole list.
(cd "$stage" && find . -type f | LC_ALL=C sort |
  root=$(winpath "$stage") awk '{
    f = substr($0, 3); p = f; gsub("/", "\\", p); print f "\t" ENVIRON["root"] "\\" p }') >"$tmp/list.txt"
[ -s "$tmp/list.txt" ] || { echo "no staged files in $stage" >&2; exit 2; }

# Every reference that resolves: referrer, reference, base folder, resource.
skin=${SKIN:-$build/skin}
"$skin" refs "$module" >"$tmp/refs.tsv"
awk -F'\t' 'NR > 1 && $7 == "resolved" { print $1 "\t" $4 "\t" $5 "\t" $6 }' \
  "$tmp/refs.tsv" >"$tmp/refs.txt"

start=$(date +%s.%N)
"$wine" wineboot -i >/dev/null 2>&1 || true
booted=$(date +%s.%N)
args=("$(winpath "$module")" "$(winpath "$tmp/list.txt")" "$(winpath "$tmp/refs.txt")")
if [ -n "${COMPANY:-}${COPYRIGHT:-}" ]; then
  args+=("${COMPANY:-Kestrix Software}" "${COPYRIGHT:-Copyright (C) Kestrix Software}")
fi
status=0
"$wine" "$exe" "${args[@]}" 2>&1 | tr -d '\r' || status=$?
end=$(date +%s.%N)
awk -v a="$start" -v b="$booted" -v c="$end" \
  'BEGIN { printf "(wine: prefix ready in %.1f s, test ran in %.1f s)\n", b - a, c - b }'
exit $status
