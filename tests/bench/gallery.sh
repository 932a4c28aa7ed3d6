#!/usr/bin/env bash
# Prints figures, no assertions: the gallery (every state of every page of every locale,
# pictured and recorded, compared with the baselines and fit-checked) timed on all cores and
# on two (taskset -c 0,1), wall time and states per second.
#   tests/bench/gallery.sh BUILD
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$root"
cores=$(nproc)
run() { # label, jobs, command prefix...
  local label=$1 jobs=$2 t0 t1 states
  shift 2
  t0=$(date +%s.%N)
  KX_BUILD="$build" "$@" node tools/gallery/gallery.mjs --out "$tmp/$label" --jobs "$jobs" >"$tmp/$label.log" 2>&1
  t1=$(date +%s.%N)
  states=$(grep -o '^gallery: [0-9]* states' "$tmp/$label.log" | grep -o '[0-9]*')
  awk -v l="$label" -v a="$t0" -v b="$t1" -v n="${states:-0}" \
    'BEGIN { printf "gallery, %-22s %6.1f s wall for %d states (%.1f states/s)\n", l ":", b - a, n, n / (b - a) }'
}
run "all $cores cores" "$(( cores > 8 ? 4 : (cores + 1) / 2 ))" env
run "2 cores" 2 taskset -c 0,1
