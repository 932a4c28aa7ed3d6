#!/usr/bin/env bash
# The module step never misses an edit:
#   - a page edited while the module builds: the next build carries the edit
#     (repeated, with the edit at different moments of the build, as the race
#     depends on timing);
#   - an edit saved right after a build returned (the same clock tick);
#   - a checkout moved to another folder with its build folder: the next build
#     configures the module project afresh and the module holds the new bytes,
#     as `skin serve` hands them out.
#
#   tests/build/edits.sh BUILD      (BUILD holds the skin tool: make tool)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export SKIN=$build/skin
[ -x "$SKIN" ] || { echo "edits: no skin tool in $build (make tool)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'kill "${server:-}" 2>/dev/null || true; rm -rf "$tmp"' EXIT

# A checkout of its own: what the module step reads.
co=$tmp/a/checkout
mkdir -p "$co"
for d in "$root"/*/; do
  d=${d%/}
  case ${d##*/} in [A-Z][A-Z]_[A-Z][A-Z] | SHARED | module | cmake) cp -r "$d" "$co/" ;; esac
done
mkdir -p "$co/scripts"
cp "$root/scripts/build-module.sh" "$root/scripts/module-if-changed.sh" "$co/scripts/"
inputs=()
for d in "$co"/*/; do
  d=${d%/}
  case ${d##*/} in [A-Z][A-Z]_[A-Z][A-Z] | SHARED | module | cmake) inputs+=("${d##*/}") ;; esac
done
inputs+=(scripts/build-module.sh)
page=EN_US/MAIN.HTM
step() { bash "$co/scripts/module-if-changed.sh" "$co/build" "${inputs[@]}" >"$tmp/step.log" 2>&1 ||
  { cat "$tmp/step.log" >&2; echo "edits: the build failed" >&2; exit 1; }; }
holds() { "$SKIN" cat "$co/build/VDSkin.dll" "$page" | grep -qF "$1"; }
fail=0

step
# An unchanged tree: nothing is built (the module's bytes and time stay).
before=$(stat -c %Y.%y "$co/build/VDSkin.dll")
step
[ "$(stat -c %Y.%y "$co/build/VDSkin.dll")" = "$before" ] || { echo "FAIL: a build with nothing changed rewrote the module"; fail=1; }

# Edits during a build, at several moments of it.
for delay in 0.00 0.02 0.05 0.1 0.2 0.4 0.8; do
  mark="edit during build $delay"
  bash "$co/scripts/module-if-changed.sh" "$co/build" "${inputs[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  printf '<!-- %s -->\n' "$mark" >>"$co/$page"
  wait "$pid" || true
  step
  if holds "$mark"; then echo "ok: $mark carried by the next build"; else echo "FAIL: $mark missed"; fail=1; fi
done

# An edit in the same clock tick as the build that just returned.
for i in 1 2 3 4 5; do
  mark="edit right after build $i"
  step
  printf '<!-- %s -->\n' "$mark" >>"$co/$page"
  step
  if holds "$mark"; then echo "ok: $mark"; else echo "FAIL: $mark missed"; fail=1; fi
done

# The checkout moved, build folder and all; edited there.
mv "$tmp/a" "$tmp/b"
co=$tmp/b/checkout
mark="edit after the move"
printf '<!-- %s -->\n' "$mark" >>"$co/$page"
step
grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$co/module" "$co/build/module/CMakeCache.txt" ||
  { echo "FAIL: the moved checkout's module project still names the old folder"; fail=1; }
port=$((20000 + RANDOM % 20000))
"$SKIN" serve "$co/build/VDSkin.dll" --port "$port" >"$tmp/serve.log" 2>&1 &
server=$!
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$port/" >/dev/null 2>&1 && break; sleep 0.05; done
if curl -fs "http://127.0.0.1:$port/23/$page" | grep -qF "$mark"; then
  echo "ok: the moved checkout serves the new bytes"
else
  echo "FAIL: the moved checkout serves the old bytes"; fail=1
fi
exit $fail
