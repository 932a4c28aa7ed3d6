#!/usr/bin/env bash
# The module built a second way: the module/ project with clang-cl, llvm-rc
# and lld-link (cmake/clang-cl.cmake) into BUILD/clangcl, from the staged
# tree that `make` left in BUILD: llvm-rc compiles the version record, `skin
# res` writes the resource object (each distinct content once), lld-link
# links. Then: skin verify passes, python3-pefile agrees with skin and finds
# the staged bytes, and the resources are those of BUILD/VDSkin.dll, one for
# one, stored as compactly; Wine loads it.
#   tests/pe/clangcl.sh BUILD          (SKIN overrides BUILD/skin)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
skin=${SKIN:-$build/skin}
out=$build/clangcl
for f in "$build/stage" "$build/VDSkin.dll"; do
  [ -e "$f" ] || { echo "clangcl: $f is missing (run make first)" >&2; exit 2; }
done

# The version record's settings as the main build takes them.
settings=()
configure=
[ -f "$out/CMakeCache.txt" ] && grep -qxF "VDSKIN_SKIN:FILEPATH=$skin" "$out/CMakeCache.txt" ||
  { rm -rf "$out"; configure=1; }
for var in VDSKIN_COMPANY_NAME VDSKIN_LEGAL_COPYRIGHT; do
  if [ -n "${!var+set}" ]; then
    settings+=("-D$var=${!var}")
    [ -z "$configure" ] && ! grep -qxF "$var:STRING=${!var}" "$out/CMakeCache.txt" && configure=1
  fi
done
if [ -n "$configure" ]; then
  cmake -S "$root/module" -B "$out" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/clang-cl.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVDSKIN_SKIN="$skin" -DVDSKIN_STAGE="$build/stage" "${settings[@]}" >/dev/null
fi
ninja -C "$out" --quiet
module=$out/VDSkin.dll

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$skin" verify "$module" || fail "skin verify"

"$skin" ls "$module" --json >"$tmp/ls.json"
"$skin" version "$module" --json >"$tmp/version.json"
/usr/bin/python3 "$root/tests/pe/check_pefile.py" "$module" "$tmp/ls.json" "$tmp/version.json" \
  "$build/stage" >"$tmp/pefile.txt" || { cat "$tmp/pefile.txt"; fail "pefile"; }

"$skin" ls "$build/VDSkin.dll" --json >"$tmp/ls-gnu.json"
cmp -s "$tmp/ls.json" "$tmp/ls-gnu.json" || fail "the resources differ from those of the mingw-w64 module"
"$skin" version "$build/VDSkin.dll" --json | cmp -s - "$tmp/version.json" ||
  fail "the version record differs from that of the mingw-w64 module"
# The resource sections hold the same bytes: each distinct content once.
rsrc() { "$skin" ls "$1" --sizes --json | grep -o '"section .rsrc","bytes":[0-9]*,"note":"content [0-9]*' | grep -o '[0-9]*$'; }
[ "$(rsrc "$module")" = "$(rsrc "$build/VDSkin.dll")" ] ||
  fail "the resource section holds $(rsrc "$module") bytes, the mingw-w64 module's $(rsrc "$build/VDSkin.dll")"

# The real loader: Wine loads it (its own entry point runs) and finds every
# staged file in it.
COMPANY=${VDSKIN_COMPANY_NAME:-} COPYRIGHT=${VDSKIN_LEGAL_COPYRIGHT:-} MODULE=$module \
  bash "$root/tests/wine/run.sh" "$build" || fail "Wine"

[ "$failed" -eq 0 ] || exit 1
echo "clang-cl module: $module ($(stat -c %s "$module") bytes) verified, same resources as the mingw-w64 build"
