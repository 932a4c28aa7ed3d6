#!/usr/bin/env bash
# Prints figures of the module build, no assertions:
#   a clean build's time, a rebuild after one page changes, `skin verify` and
#   `skin ls` on the module, and the module's size against its resources' bytes.
#   tests/bench/run.sh BUILD        (uses BUILD/skin, or SKIN)
# The tree is the repository's locale folders when they stage cleanly, else
# the generated fixture tree (BENCH_TREE=real or fixture chooses). The tree
# is copied to a temporary folder, so touching a page there changes nothing
# in the repository.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
export SKIN=${SKIN:-$build/skin}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

tree=${BENCH_TREE:-}
if [ -z "$tree" ]; then
  tree=fixture
  if "$SKIN" stage "$root" "$tmp/probe" >/dev/null 2>&1; then tree=real; fi
fi
mkdir -p "$tmp/src"
if [ "$tree" = real ]; then
  for l in EN_US ES_LA JP_JP KO_KR PT_BR; do [ -d "$root/$l" ] && cp -r "$root/$l" "$tmp/src/"; done
  export PENDING=$root/module/pending.txt
else
  /usr/bin/python3 "$root/tests/fixtures/make_tree.py" "$tmp/src" >/dev/null
  # The fixture is not the real inventory: verify its shape only.
  VERIFY_RULES=$("$SKIN" verify --list | awk '{print $1}' |
    grep -E '^(pe_|tree_|name_|version_|text_|gif_)' | tr '\n' ' ')
  export VERIFY_RULES
fi
files=$(find "$tmp/src" -type f | wc -l)
echo "tree: $tree ($files files)"

verified=yes
t0=$(now)
"$root/scripts/build-module.sh" "$tmp/build" "$tmp/src" >"$tmp/clean.log" 2>&1 || verified=no
t1=$(now)
module=$tmp/build/VDSkin.dll
[ -f "$module" ] || { cat "$tmp/clean.log" >&2; echo "the module did not build" >&2; exit 1; }
echo "clean build (stage, rc, configure, link, verify): $(secs "$t0" "$t1") s$([ $verified = yes ] || echo ' (verify found problems)')"

page=$(cd "$tmp/src" && find . -name '*.HTM' | sort | head -1)
printf '<!-- touched -->\n' >>"$tmp/src/$page"
t0=$(now)
"$root/scripts/build-module.sh" "$tmp/build" "$tmp/src" >"$tmp/rebuild.log" 2>&1 || true
t1=$(now)
echo "rebuild after one page (${page#./}) changed: $(secs "$t0" "$t1") s ($(grep -o '[0-9]* changed' "$tmp/rebuild.log" | head -1))"
t0=$(now)
"$root/scripts/build-module.sh" "$tmp/build" "$tmp/src" >/dev/null 2>&1 || true
t1=$(now)
echo "rebuild with nothing changed: $(secs "$t0" "$t1") s"

runs=20
t0=$(now)
for _ in $(seq $runs); do "$SKIN" verify "$module" >/dev/null 2>&1 || true; done
t1=$(now)
echo "skin verify: $(awk -v s="$(secs "$t0" "$t1")" -v n=$runs 'BEGIN { printf "%.1f", s * 1000 / n }') ms (mean of $runs, whole process)"
t0=$(now)
for _ in $(seq $runs); do "$SKIN" ls "$module" >/dev/null; done
t1=$(now)
echo "skin ls: $(awk -v s="$(secs "$t0" "$t1")" -v n=$runs 'BEGIN { printf "%.1f", s * 1000 / n }') ms (mean of $runs, whole process)"

size=$(stat -c %s "$module")
payload=$("$SKIN" ls "$module" --json | grep -o '"size":[0-9]*' | awk -F: '{ s += $2 } END { print s }')
count=$("$SKIN" ls "$module" --json | grep -c '"size"')
awk -v m="$size" -v p="$payload" -v n="$count" 'BEGIN {
  printf "module %d bytes, %d resources holding %d bytes: module is %.2f%% of the payload (+%.2f%%)\n",
    m, n, p, 100 * m / p, 100 * (m - p) / p }'

# Serving: one resource over loopback, and the main window in headless Chromium.
if [ -x "$build/host/serve_bench" ]; then
  "$build/host/serve_bench" "$build/VDSkin.dll"
fi
if [ -d "$root/node_modules/playwright-core" ]; then
  KX_BUILD=$build node "$root/tests/browser/bench_main.mjs"
fi
