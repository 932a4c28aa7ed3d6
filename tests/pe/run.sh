#!/usr/bin/env bash
# The independent reader: Debian's python3-pefile reads BUILD/VDSkin.dll and
# must agree with `skin ls --json` and `skin version --json`, and every
# resource must hold the bytes of BUILD/stage.
#   tests/pe/run.sh BUILD        (SKIN overrides BUILD/skin)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
build=$1
skin=${SKIN:-$build/skin}
module=$build/VDSkin.dll
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The system interpreter: a python3 earlier on PATH may lack pefile.
py=/usr/bin/python3
"$py" -c 'import pefile' 2>/dev/null || { echo "python3-pefile is not installed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$skin" ls "$module" --json >"$tmp/ls.json"
"$skin" version "$module" --json >"$tmp/version.json"
stage=()
[ -d "$build/stage" ] && stage=("$build/stage")
"$py" "$here/check_pefile.py" "$module" "$tmp/ls.json" "$tmp/version.json" "${stage[@]}"
