#!/usr/bin/env bash
# The resource script route, kept for toolchains without the skin tool: the
# module/ project built with mingw-w64 from the script `skin rc` writes (the
# resource compiler stores every resource's bytes again) into BUILD/script.
# It must verify, hold the same resources in the same order with the same
# bytes and version record as BUILD/VDSkin.dll (which stores each distinct
# content once), and be the bigger file.
#   tests/pe/script_route.sh BUILD          (SKIN overrides BUILD/skin; VERIFY_RULES
#                                            as for scripts/build-module.sh)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
skin=${SKIN:-$build/skin}
out=$build/script
for f in "$build/stage" "$build/VDSkin.dll"; do
  [ -e "$f" ] || { echo "script route: $f is missing (run make first)" >&2; exit 2; }
done
mkdir -p "$out"
"$skin" rc "$build/stage" -o "$out/VDSkin.rc" --version-rc "$root/module/version.rc" >/dev/null

settings=()
for var in VDSKIN_COMPANY_NAME VDSKIN_LEGAL_COPYRIGHT; do
  [ -n "${!var+set}" ] && settings+=("-D$var=${!var}")
done
cmake -S "$root/module" -B "$out/module" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DVDSKIN_SKIN= -DVDSKIN_RC="$out/VDSkin.rc" -DVDSKIN_STAGE="$build/stage" "${settings[@]}" >/dev/null
ninja -C "$out/module" --quiet
module=$out/module/VDSkin.dll

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# VERIFY_RULES limits verification as for the main build (a tree that is not
# the real inventory, such as the fixture tree).
rules=()
for r in ${VERIFY_RULES:-}; do rules+=(--rule "$r"); done
"$skin" verify "$module" "${rules[@]}" >/dev/null || fail "skin verify of the script route's module"
"$skin" ls "$module" --json >"$tmp/script.json"
"$skin" ls "$build/VDSkin.dll" --json >"$tmp/object.json"
cmp -s "$tmp/script.json" "$tmp/object.json" || fail "the resources differ between the two routes"
"$skin" version "$module" --json >"$tmp/script-version.json"
"$skin" version "$build/VDSkin.dll" --json | cmp -s - "$tmp/script-version.json" ||
  fail "the version record differs between the two routes"
"$skin" extract "$module" "$tmp/script" >/dev/null
"$skin" extract "$build/VDSkin.dll" "$tmp/object" >/dev/null
diff -r "$tmp/script" "$tmp/object" >/dev/null || fail "skin extract gives other files on the two routes"
big=$(stat -c %s "$module") small=$(stat -c %s "$build/VDSkin.dll")
[ "$big" -gt "$small" ] || fail "the script route's module ($big bytes) is not bigger than $small"
[ "$failed" -eq 0 ] || exit 1
echo "resource script route: $module ($big bytes) holds the same resources as $build/VDSkin.dll ($small bytes)"
