#!/usr/bin/env bash
# Builds BUILD/VDSkin.dll from the locale folders:
#   stage (BUILD/stage) -> cross build (BUILD/module: the version record
#   compiled, `skin res` writing the resources as an object with each
#   distinct content once, the link) -> BUILD/VDSkin.dll -> skin verify
#
#   scripts/build-module.sh BUILD [SRC]
#
# SRC holds the locale folders (default: the repository root). The skin tool
# is BUILD/skin unless SKIN names another. Each step leaves unchanged output
# alone (stage writes only changed files, the resource object is remade
# only when a staged file changes, the module is configured once), so a
# rebuild after one page changes is quick. The version record's build settings come from the
# environment when set: VDSKIN_COMPANY_NAME and VDSKIN_LEGAL_COPYRIGHT (the
# module project is reconfigured when they differ from its cache). VERIFY_RULES, a list of rule ids, limits
# verification to those rules (a tree that is not the real inventory, such
# as the fixture tree or a partial scratch copy, uses it).
set -euo pipefail

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 BUILD [SRC]" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
src=${2:-$root}
skin=${SKIN:-$build/skin}
[ -x "$skin" ] || { echo "build-module: no skin tool at $skin (run make tool)" >&2; exit 2; }
skin=$(cd "$(dirname "$skin")" && pwd)/$(basename "$skin")

"$skin" stage "$src" "$build/stage"

cache=$build/module/CMakeCache.txt
# The module project is built with Ninja: its no-op check costs a few
# milliseconds where a generated makefile costs a second. A folder configured
# with another generator, or for the resource script (an older checkout), is
# set up afresh.
if [ -f "$cache" ] && { ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
  ! grep -qxF "VDSKIN_SKIN:FILEPATH=$skin" "$cache"; }; then
  rm -rf "$build/module"
fi
# A module folder configured from another checkout or build folder (one copied
# or moved) names the old paths in its cache: it is set up afresh.
if [ -f "$cache" ] && ! { grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root/module" "$cache" &&
  grep -qxF "CMAKE_CACHEFILE_DIR:INTERNAL=$build/module" "$cache"; }; then
  rm -rf "$build/module"
fi
settings=()
configure=
[ -f "$cache" ] || configure=1
for var in VDSKIN_COMPANY_NAME VDSKIN_LEGAL_COPYRIGHT; do
  if [ -n "${!var+set}" ]; then
    settings+=("-D$var=${!var}")
    [ -z "$configure" ] && ! grep -qxF "$var:STRING=${!var}" "$cache" && configure=1
  fi
done
if [ -n "$configure" ]; then
  cmake -S "$root/module" -B "$build/module" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVDSKIN_SKIN="$skin" -DVDSKIN_STAGE="$build/stage" \
    "${settings[@]}" >/dev/null
fi
ninja -C "$build/module" --quiet

# Replace BUILD/VDSkin.dll only when the new one differs, and never leave a
# half-copied file behind: the copy goes to a temporary file of its own in
# BUILD (two builds at once never write the same one), then is renamed.
out="$build/VDSkin.dll"
if ! cmp -s "$build/module/VDSkin.dll" "$out"; then
  part=$(mktemp "$build/.VDSkin.dll.XXXXXX")
  trap 'rm -f "$part"' EXIT
  cp "$build/module/VDSkin.dll" "$part"
  chmod --reference="$build/module/VDSkin.dll" "$part"
  mv -f "$part" "$out"
  trap - EXIT
fi

# Verify; the build fails on any finding (the module stays in BUILD for a
# look, but make reports the failure).
rules=()
for r in ${VERIFY_RULES:-}; do rules+=(--rule "$r"); done
if ! "$skin" verify "$out" "${rules[@]}"; then
  # Dated back so that make does not take it for up to date.
  touch -d @0 "$out"
  echo "build-module: $out breaks the module's rules (see above)" >&2
  exit 1
fi
echo "built $out ($(stat -c %s "$out") bytes)"
