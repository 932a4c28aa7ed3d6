#!/usr/bin/env bash
# Prints figures, no assertions:
#   - the everyday loop through `make` in the repository: nothing changed, a
#     page touched (its time only: no file of the checkout is edited);
#   - a clean module build in a temporary folder, from a copy of the sources,
#     and the module step after one page of that copy is edited;
#   - `skin ls` and `skin verify` beside objdump -p and
#     llvm-readobj --coff-resources on the same module, as ratios;
#   - `skin ls` and `skin verify` time and peak memory on the module and on a
#     copy with a 256 MiB overlay (read whole: a module's bytes are held in
#     memory);
#   - `skin verify` on a module 100 times as long and on a page loading a
#     1 MiB script from 100 and 1,000 tags (tests/bench/verify_bench.cpp);
#   - the module's size against its resources' bytes, against the distinct payload
#     plus the format's own bytes (goal: within 4 KiB), and against the least
#     the PE format needs for the same content, part by part; serving, and
#     serving beside nginx on the same bytes (tests/bench/serve_nginx.sh); the main window;
#     the preview shell up to its main window drawn;
#     live reload (a page saved in the preview to its window reloaded);
#   - every written page of every locale, navigation to load handler done, through
#     the preview (tests/bench/page_load.mjs);
#   - with BENCH_FULL=1 (takes minutes): the gallery (tests/bench/gallery.sh) and
#     the whole test command on all cores
#     and on two (taskset -c 0,1), in all and step by step (the steps run side
#     by side, so their times overlap).
#   tests/bench/run.sh BUILD        (uses BUILD/skin, or SKIN)
# The temporary build uses the repository's locale folders when they stage
# cleanly, else the generated fixture tree (BENCH_TREE=real or fixture).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
export SKIN=${SKIN:-$build/skin}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
# mean_ms N CMD...: mean wall time of N runs of CMD, in milliseconds.
mean_ms() {
  local n=$1 t0 t1
  shift
  t0=$(now)
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 || true; done
  t1=$(now)
  awk -v a="$t0" -v b="$t1" -v n="$n" 'BEGIN { printf "%.1f", (b - a) * 1000 / n }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
timed_make() {  # seconds of one `make` in the repository
  local t0 t1
  t0=$(now)
  make -s -C "$root" BUILD="$build" >/dev/null
  t1=$(now)
  secs "$t0" "$t1"
}
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# --- The everyday loop, through make --------------------------------------
make -s -C "$root" BUILD="$build" >/dev/null
page=$root/EN_US/MAIN.HTM
[ -f "$page" ] || page=$(find "$root/EN_US" -name '*.HTM' | sort | head -1)
noop=() touched=()
for _ in 1 2 3 4 5; do noop+=("$(timed_make)"); done
for _ in 1 2 3; do
  touch "$page"
  touched+=("$(timed_make)")
done
echo "make, nothing changed: ${noop[*]} s"
echo "make, one page touched (${page#"$root"/}): ${touched[*]} s"

# --- A clean build in a temporary folder ---------------------------------
tree=${BENCH_TREE:-}
if [ -z "$tree" ]; then
  tree=fixture
  if "$SKIN" stage "$root" "$tmp/probe" >/dev/null 2>&1; then tree=real; fi
fi
mkdir -p "$tmp/src"
if [ "$tree" = real ]; then
  for d in "$root"/*/; do
    d=${d%/}
    case ${d##*/} in [A-Z][A-Z]_[A-Z][A-Z] | SHARED) cp -r "$d" "$tmp/src/" ;; esac
  done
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
bash "$root/scripts/build-module.sh" "$tmp/build" "$tmp/src" >"$tmp/clean.log" 2>&1 || verified=no
t1=$(now)
module=$tmp/build/VDSkin.dll
[ -f "$module" ] || { cat "$tmp/clean.log" >&2; echo "the module did not build" >&2; exit 1; }
echo "clean build (stage, rc, configure, link, verify): $(secs "$t0" "$t1") s$([ $verified = yes ] || echo ' (verify found problems)')"
# One page of the copy edited, three times: the module step as `make` runs it.
# An edit's figure counts only when the module's bytes changed: a step that
# missed the edit is reported, never timed as a rebuild.
first=$(cd "$tmp/src" && find . -name '*.HTM' | sort | head -1)
edited=() missed=0
for i in 1 2 3; do
  before=$(sha1sum "$module" | cut -d' ' -f1)
  printf '<!-- bench %d -->\n' "$i" >>"$tmp/src/$first"
  t0=$(now)
  bash "$root/scripts/build-module.sh" "$tmp/build" "$tmp/src" >"$tmp/rebuild.log" 2>&1 || true
  t1=$(now)
  if [ "$(sha1sum "$module" | cut -d' ' -f1)" = "$before" ]; then
    missed=$((missed + 1))
  else
    edited+=("$(secs "$t0" "$t1")")
  fi
done
echo "module step after one page (${first#./}) edited: ${edited[*]:-none} s"
if [ "$missed" -gt 0 ]; then
  echo "the module step MISSED $missed of 3 edits of ${first#./}: the module did not change" >&2
  exit 1
fi

# --- Inspecting: skin beside objdump and llvm-readobj ---------------------
module=$build/VDSkin.dll
runs=20
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
readobj=$(command -v llvm-readobj || ls /usr/lib/llvm-*/bin/llvm-readobj 2>/dev/null | tail -1 || true)
ls_ms=$(mean_ms $runs "$SKIN" ls "$module")
verify_ms=$(mean_ms $runs "$SKIN" verify "$module")
line="skin ls $ls_ms ms, skin verify $verify_ms ms"
if [ -n "$objdump" ]; then
  od_ms=$(mean_ms $runs "$objdump" -p "$module")
  line+="; objdump -p $od_ms ms"
fi
if [ -n "$readobj" ]; then
  ro_ms=$(mean_ms $runs "$readobj" --coff-resources "$module")
  line+="; llvm-readobj --coff-resources $ro_ms ms"
fi
echo "$line (mean of $runs, whole process)"
[ -n "$objdump" ] && echo "  against objdump -p: ls $(ratio "$ls_ms" "$od_ms")x, verify $(ratio "$verify_ms" "$od_ms")x"
[ -n "$readobj" ] && echo "  against llvm-readobj --coff-resources: ls $(ratio "$ls_ms" "$ro_ms")x, verify $(ratio "$verify_ms" "$ro_ms")x"

# Time and peak memory, on the module and on a copy with a 256 MiB overlay.
cp "$module" "$tmp/overlay.dll"
truncate -s +256M "$tmp/overlay.dll"
for m in "$module" "$tmp/overlay.dll"; do
  label="module"
  [ "$m" = "$module" ] || label="module + 256 MiB overlay"
  for cmd in ls verify; do
    /usr/bin/time -f "%e %M" -o "$tmp/time" "$SKIN" "$cmd" "$m" >/dev/null 2>"$tmp/err" &&
      status=0 || status=$?
    read -r s kib <"$tmp/time" || true
    [ "$status" -eq 0 ] || s="$s (exit $status: $(head -c 100 "$tmp/err" | head -1))"
    echo "skin $cmd, $label: $s s, peak $((kib / 1024)) MiB"
  done
done

# verify against its input: the module 100 times over, many script tags.
if [ -x "$build/host/verify_bench" ]; then
  "$build/host/verify_bench" "$SKIN" "$module"
else
  echo "verify_bench not built" >&2
  exit 1
fi

size=$(stat -c %s "$module")
payload=$("$SKIN" ls "$module" --json | grep -o '"size":[0-9]*' | awk -F: '{ s += $2 } END { print s }')
count=$("$SKIN" ls "$module" --json | grep -c '"size"')
awk -v m="$size" -v p="$payload" -v n="$count" 'BEGIN {
  printf "module %d bytes, %d resources holding %d bytes: module is %.2f%% of the payload (+%.2f%%)\n",
    m, n, p, 100 * m / p, 100 * (m - p) / p }'
# Against the distinct payload (each content once, as the module stores it)
# plus the format's own bytes: the least of `skin ls --sizes`. Goal: within 4 KiB.
"$SKIN" ls "$module" --sizes --json >"$tmp/sizes.json"
least=$(grep -o '"leastTotal": [0-9]*' "$tmp/sizes.json" | grep -o '[0-9]*$')
sharing=$(grep -o '"sharing": {[^}]*}' "$tmp/sizes.json")
distinct=$(awk -v s="$sharing" 'BEGIN { match(s, /"bytes":[0-9]+/); b = substr(s, RSTART + 8, RLENGTH - 8);
  match(s, /"saved":[0-9]+/); v = substr(s, RSTART + 8, RLENGTH - 8); print b - v }')
awk -v m="$size" -v l="$least" -v d="$distinct" -v s="$sharing" 'BEGIN {
  printf "module %d bytes against distinct payload %d + the format'"'"'s own %d = %d: %+d bytes (goal: within 4096)\n",
    m, d, l - d, l, m - l }'
echo "  shared content: $sharing"
# Against the least the PE format needs for the same content, part by part.
echo "module size against the format's least for the same content (skin ls --sizes):"
"$SKIN" ls "$module" --sizes | sed 's/^/  /'

# Serving: one resource over loopback, beside nginx on the same bytes (wrk,
# 100 connections), and the main window in headless Chromium.
if [ -x "$build/host/serve_bench" ]; then
  "$build/host/serve_bench" "$build/VDSkin.dll"
fi
bash "$root/tests/bench/serve_nginx.sh" "$build/VDSkin.dll"
if [ -d "$root/node_modules/playwright-core" ]; then
  KX_BUILD=$build node "$root/tests/bench/tab_request.mjs"
  KX_BUILD=$build node "$root/tests/bench/shell_start.mjs"
  # Live reload: one page saved to the window showing it rebuilt.
  KX_BUILD=$build node "$root/tests/bench/live_reload.mjs"
  KX_BUILD=$build node "$root/tests/bench/page_load.mjs"
fi

# --- The gallery and the whole test command (minutes) ----------------------
# The gallery (every state pictured, recorded, compared) on all cores and on 2;
# wall time per step from the summary `make check` leaves in BUILD/check.
if [ "${BENCH_FULL:-}" = 1 ]; then
  bash "$root/tests/bench/gallery.sh" "$build"
  declare -A step_all=()
  for cores in all 2; do
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    t0=$(now)
    if [ $cores = all ]; then
      make -s -C "$root" BUILD="$build" check >"$tmp/check.log" 2>&1 && ok=passed || ok=failed
    else
      taskset -c 0,1 make -s -C "$root" BUILD="$build" JOBS=2 check >"$tmp/check.log" 2>&1 &&
        ok=passed || ok=failed
    fi
    t1=$(now)
    echo "make check on $cores cores: $(secs "$t0" "$t1") s ($ok; load before $load, after $(cut -d' ' -f1-3 /proc/loadavg))"
    if [ -f "$build/check/summary.tsv" ]; then
      while IFS=$'\t' read -r step result passed failed secs cpu; do
        [ "$step" = total ] && continue
        extra=
        [ $cores = 2 ] && [ -n "${step_all[$step]:-}" ] && extra=" (all cores: ${step_all[$step]} s)"
        [ $cores = all ] && step_all[$step]=$secs
        printf '  %-9s %8s s  %s, processor %s s%s\n' "$step" "$secs" "$result" "${cpu:--}" "$extra"
      done <"$build/check/summary.tsv"
    fi
    [ $ok = passed ] || grep -A40 'make check: summary' "$tmp/check.log" | sed 's/^/  | /'
  done
else
  echo "(BENCH_FULL=1 adds the gallery and the whole test command on all cores and on 2, per step)"
fi
