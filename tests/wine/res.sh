#!/usr/bin/env bash
# Wine's own res: protocol as a second client of the module: builds
# tests/wine/restest.cpp with mingw-w64 and runs it under Wine for every
# reference `skin refs` lists (joined to its base with CoInternetCombineUrlEx,
# fetched through an asynchronous URL moniker, compared with the staged bytes
# in BUILD/stage). In the same run, the check must break on
#   - a copy of the module with one resource renamed and one byte of another
#     changed (tests/wine/break_module.py): exactly the references naming
#     those two fail;
#   - the list with one reference resolved against the wrong folder (another
#     locale's): exactly that reference fails.
#   tests/wine/res.sh BUILD       (uses BUILD/skin, or SKIN)
# WINEPREFIX names a prefix made by tests/wine/prefix.sh (the test command's
# shared one); without it, a fresh prefix in a temporary folder.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
module=$build/VDSkin.dll
stage=$build/stage
skin=${SKIN:-$build/skin}
[ -f "$module" ] || { echo "no module at $module" >&2; exit 2; }
[ -d "$stage" ] || { echo "no staged tree at $stage" >&2; exit 2; }
. "$here/wine.sh"

tmp=$(mktemp -d)
own_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$tmp/prefix
  own_prefix=1
  make_prefix "$WINEPREFIX"
fi
cleanup() {
  if [ -n "$own_prefix" ]; then "$wineserver" -k >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
# mshtml must load: it holds the res: handler.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=" DISPLAY=

exe=$build/wine/restest.exe
mkdir -p "$build/wine"
if [ ! -f "$exe" ] || [ "$here/restest.cpp" -nt "$exe" ] || [ "$here/common.h" -nt "$exe" ]; then
  x86_64-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -municode -static \
    -o "$exe" "$here/restest.cpp" -lurlmon -lole32 -loleaut32 -luuid
fi
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# Every reference: referrer, reference, base folder, resource, status.
"$skin" refs "$module" | awk -F'\t' 'NR > 1 { print $1 "\t" $4 "\t" $5 "\t" $6 "\t" $7 }' >"$tmp/refs.txt"
[ -s "$tmp/refs.txt" ] || { echo "skin refs listed no reference" >&2; exit 1; }

# The module with one resource renamed and one byte changed.
mkdir -p "$tmp/broken"
/usr/bin/python3 "$here/break_module.py" "$module" "$tmp/broken/VDSkin.dll" "$tmp/refs.txt" >"$tmp/broken.txt"
renamed=$(awk '$1 == "renamed" { print $2 }' "$tmp/broken.txt")
changed=$(awk '$1 == "changed" { print $2 }' "$tmp/broken.txt")
broken_refs=$(awk -F'\t' -v a="$renamed" -v b="$changed" \
  '$5 == "resolved" && (toupper($4) == toupper(a) || toupper($4) == toupper(b))' "$tmp/refs.txt" | wc -l)
# The two cases run on the references into the folders of those two
# resources (a fifth of the list, and still every kind of reference): the
# module's own run above covers the rest.
awk -F'\t' -v a="${renamed%%/*}" -v b="${changed%%/*}" \
  '{ split($4, p, "/") } p[1] == a || p[1] == b' "$tmp/refs.txt" >"$tmp/some.txt"
some=$(awk -F'\t' '$5 == "resolved"' "$tmp/some.txt" | wc -l)

# The same references with the first resolved against another locale's
# folder.
line=$(awk -F'\t' '$5 == "resolved" { print NR; exit }' "$tmp/some.txt")
from=$(awk -F'\t' -v n="$line" 'NR == n { split($3, p, "/"); print p[1] }' "$tmp/some.txt")
to=$(awk -F'\t' '{ split($3, p, "/"); print p[1] }' "$tmp/refs.txt" | sort -u | grep -vxF "$from" | head -1)
[ -n "$to" ] || { echo "the reference list names one folder only" >&2; exit 1; }
awk -F'\t' -v OFS='\t' -v n="$line" -v from="$from" -v to="$to" \
  'NR == n { $3 = to substr($3, length(from) + 1) } { print }' "$tmp/some.txt" >"$tmp/wrong.txt"
wrong=$(sed -n "${line}p" "$tmp/wrong.txt" | tr '\t' ' ')

start=$(date +%s.%N)
# The program exits 1 here by design (the broken cases); the parts decide.
"$wine" "$exe" \
  "$(winpath "$module")" "$(winpath "$stage")" "$(winpath "$tmp/refs.txt")" \
  "$(winpath "$tmp/broken/VDSkin.dll")" "$(winpath "$stage")" "$(winpath "$tmp/some.txt")" \
  "$(winpath "$module")" "$(winpath "$stage")" "$(winpath "$tmp/wrong.txt")" \
  2>&1 | tr -d '\r' >"$tmp/out.txt" || true
end=$(date +%s.%N)

# The output in three parts, each ending with its "N passed, M failed" line.
awk -v d="$tmp" '{ print >(d "/part" n ".txt") } / passed, [0-9]+ failed/ { n++ }' n=1 "$tmp/out.txt"
result() { grep -E ' passed, [0-9]+ failed' "$tmp/part$1.txt" 2>/dev/null | sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\1 \2/'; }
read -r p1 f1 < <(result 1) || { p1=; f1=; }
read -r p2 f2 < <(result 2) || { p2=; f2=; }
read -r p3 f3 < <(result 3) || { p3=; f3=; }

failed=0 breaks=0
# The module itself: every output line of its part, as the program printed it.
cat "$tmp/part1.txt" 2>/dev/null || true
if [ -z "$p1" ] || [ "$f1" != 0 ] || [ "$p1" -eq 0 ]; then
  echo "FAIL: the res: check of the module (above)"
  failed=1
  [ -n "$p1" ] || cat "$tmp/out.txt"
fi
# The broken copy: exactly the references naming the two resources fail,
# and the failures name them.
if [ "$f1" = 0 ] && [ "$p2" = "$((some - broken_refs))" ] && [ "$f2" = "$broken_refs" ] &&
  grep -qiF "$renamed" "$tmp/part2.txt" && grep -qiF "$changed" "$tmp/part2.txt"; then
  breaks=$((breaks + 1))
  echo "ok: the check breaks on a module with $renamed renamed and a byte of $changed changed ($p2 passed, $f2 failed)"
else
  echo "FAIL: the check did not break as it should on a module with $renamed renamed and a byte of $changed changed: $broken_refs of its references should fail"
  sed 's/^/  /' "$tmp/part2.txt" 2>/dev/null || true
  failed=1
fi
# The list resolved against the wrong folder: exactly that line fails.
if [ "$f1" = 0 ] && [ "$p3" = "$((some - 1))" ] && [ "$f3" = 1 ] && grep -q "^FAIL: " "$tmp/part3.txt"; then
  breaks=$((breaks + 1))
  echo "ok: the check breaks on a list with one reference resolved against $to in place of $from ($p3 passed, $f3 failed)"
else
  echo "FAIL: the check did not break on a list with one reference resolved against the wrong folder ($wrong)"
  sed 's/^/  /' "$tmp/part3.txt" 2>/dev/null || true
  failed=1
fi
awk -v a="$start" -v b="$end" 'BEGIN { printf "(wine: the res: checks ran in %.1f s)\n", b - a }'
# The references of the module and the two cases it must break on.
echo "res: $((${p1:-0} + breaks)) passed, $((${f1:-1} + 2 - breaks)) failed"
exit $failed
