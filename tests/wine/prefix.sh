#!/usr/bin/env bash
# The Wine prefix every Wine step of the test command shares, made once:
#   tests/wine/prefix.sh DIR
# Booting a fresh prefix costs more than any of the tests. It is made with
# mshtml enabled (Wine's res: protocol lives there; a prefix booted with it
# disabled never registers res:) and marked ready with DIR/.kx-ready; a
# prefix without the mark (an older one, or one cut off while booting) is
# made again.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
. "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
dir=$1
[ -f "$dir/.kx-ready" ] && exit 0
mkdir -p "$(dirname "$dir")"
# Steps run side by side may ask for it at once: one makes it, the others wait.
exec 9>"$dir.lock"
flock 9
[ -f "$dir/.kx-ready" ] && exit 0
rm -rf "$dir"
start=$(date +%s.%N)
make_prefix "$dir"
touch "$dir/.kx-ready"
awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "(wine: shared prefix made in %.1f s)\n", b - a }'
