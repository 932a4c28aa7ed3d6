#!/usr/bin/env bash
# The independent readers: Debian's python3-pefile reads BUILD/VDSkin.dll and
# must agree with `skin ls --json` and `skin version --json`, and every
# resource must hold the bytes of BUILD/stage; llvm-readobj --coff-resources
# must list the same resources and dump the same bytes; `skin extract` must
# give the staged files. Then the resource script route (script_route.sh).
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
failed=0
"$py" "$here/check_pefile.py" "$module" "$tmp/ls.json" "$tmp/version.json" "${stage[@]}" || failed=1

readobj=$(command -v llvm-readobj || ls /usr/lib/llvm-*/bin/llvm-readobj 2>/dev/null | sort -V | tail -1 || true)
if [ -z "$readobj" ]; then
  echo "FAIL: llvm-readobj is not installed"
  failed=1
else
  "$readobj" --coff-resources "$module" >"$tmp/readobj.txt"
  "$py" "$here/check_readobj.py" "$module" "$tmp/readobj.txt" "$tmp/ls.json" || failed=1
fi

# skin extract: every resource a file with the staged bytes, shared ones too.
if [ -d "$build/stage" ]; then
  "$skin" extract "$module" "$tmp/extract" >/dev/null
  if diff -r -x VERSION.bin "$build/stage" "$tmp/extract" >"$tmp/extract.diff" 2>&1; then
    echo "skin extract: the staged tree, file for file"
  else
    head -20 "$tmp/extract.diff"
    echo "FAIL: skin extract differs from the staged tree"
    failed=1
  fi
fi

bash "$here/script_route.sh" "$build" || failed=1
exit "$failed"
