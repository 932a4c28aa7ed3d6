#!/usr/bin/env bash
# Builds BUILD/VDSkin.dll (scripts/build-module.sh) unless its inputs are, byte
# for byte, those of the last build that succeeded and the module is still the
# one that build wrote.
#
#   scripts/module-if-changed.sh BUILD INPUT...
#
# INPUTs are the files and folders the module is made from (the locale
# folders, SHARED/, module/, cmake/, the build script). The decision is taken
# from content, never from file times: an edit saved while a build runs, or in
# the same clock tick as the module was written, is carried by the next run.
# The stamp (BUILD/.module-inputs) holds a digest of every input's name and
# bytes, of the skin tool (its identity), of the build settings and of the checkout's and the
# build folder's paths (a checkout moved elsewhere builds afresh), taken BEFORE
# the build reads them, and the digest of the module it wrote. Checking costs a
# few milliseconds.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD INPUT..." >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
stamp=$build/.module-inputs
module=$build/VDSkin.dll
skin=${SKIN:-$build/skin}

inputs() {
  printf 'root %s\nbuild %s\n' "$root" "$build"
  printf 'company %s\ncopyright %s\nrules %s\n' "${VDSKIN_COMPANY_NAME-<unset>}" \
    "${VDSKIN_LEGAL_COPYRIGHT-<unset>}" "${VERIFY_RULES-}"
  # the tool by its identity (a rebuilt tool is a new file): hashing its 40 MB would cost more
  # than the rest of the check
  stat -L -c 'tool %n %s %Y %i' "$skin"
  # Names and bytes of every input file, in a fixed order.
  (cd "$root" && find "$@" -type f ! -name '*~' -print0 2>/dev/null | LC_ALL=C sort -z |
    xargs -0r sha1sum)
}
digest=$(inputs "$@" | sha1sum | cut -d' ' -f1)
if [ -f "$module" ] && [ -f "$stamp" ]; then
  built=$(sha1sum "$module" | cut -d' ' -f1)
  [ "$(cat "$stamp")" = "$digest $built" ] && exit 0
fi
rm -f "$stamp"
bash "$root/scripts/build-module.sh" "$build"
echo "$digest $(sha1sum "$module" | cut -d' ' -f1)" >"$stamp.tmp"
mv -f "$stamp.tmp" "$stamp"
