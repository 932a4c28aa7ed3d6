#!/usr/bin/env bash
# The release module: BUILD/release/VDSkin.dll, built in a folder of its own
# (BUILD/release/work, as `make` builds BUILD/VDSkin.dll), signed with
# osslsigncode, then verified with every rule including the signature.
#
#   scripts/release.sh BUILD          (`make release`; SKIN overrides BUILD/skin)
#
# Settings, from the environment (never from the repository):
#   VDSKIN_SIGN_CERT       the signing certificate, PEM or DER, with its chain
#   VDSKIN_SIGN_KEY        its private key (PEM or DER)
#   VDSKIN_SIGN_PASS_FILE  optional: a file holding the key's pass phrase
#   VDSKIN_SIGN_TSA        optional: an RFC 3161 time-stamp server's address
#   VDSKIN_SIGN_TIME       optional: the signing time in seconds since 1970;
#                          default SOURCE_DATE_EPOCH, else the time of the last
#                          commit. A fixed time makes two releases of the same
#                          sources byte-identical (RSA signatures are
#                          deterministic); a time stamp from a server is not.
#   VDSKIN_COMPANY_NAME, VDSKIN_LEGAL_COPYRIGHT   the version record, as for `make`
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$1/release"
build=$(cd "$1" && pwd)
out=$build/release
export SKIN=${SKIN:-$build/skin}

die() { echo "release: $*" >&2; exit 2; }

for var in VDSKIN_SIGN_CERT VDSKIN_SIGN_KEY; do
  [ -n "${!var:-}" ] || die "set $var in the environment of make: VDSKIN_SIGN_CERT names the \
signing certificate, VDSKIN_SIGN_KEY its private key (files kept outside the repository)"
  [ -f "${!var}" ] && [ -r "${!var}" ] || die "$var names ${!var}, which is not a readable file"
  # A key or certificate that git tracks has been published with the sources.
  if git -C "$root" ls-files --error-unmatch -- "$(realpath "${!var}")" >/dev/null 2>&1; then
    die "$var names ${!var}, a file committed to the repository: keep signing material outside it"
  fi
done
command -v osslsigncode >/dev/null || die "osslsigncode is not installed (scripts/install-deps.sh check)"

when=${VDSKIN_SIGN_TIME:-${SOURCE_DATE_EPOCH:-}}
[ -n "$when" ] || when=$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)
[ -n "$when" ] || when=$(date +%s)
[[ $when =~ ^[0-9]+$ ]] || die "VDSKIN_SIGN_TIME must be seconds since 1970, not '$when'"

# The module, as `make` builds it (verified unsigned on the way).
bash "$root/scripts/build-module.sh" "$out/work" "$root" >"$out/build.log" 2>&1 || {
  cat "$out/build.log" >&2
  die "the module did not build"
}

sign=(osslsigncode sign -certs "$VDSKIN_SIGN_CERT" -key "$VDSKIN_SIGN_KEY" -h sha256
  -n Kestrix -time "$when")
[ -n "${VDSKIN_SIGN_PASS_FILE:-}" ] && sign+=(-readpass "$VDSKIN_SIGN_PASS_FILE")
[ -n "${VDSKIN_SIGN_TSA:-}" ] && sign+=(-ts "$VDSKIN_SIGN_TSA")
rm -f "$out/VDSkin.dll.tmp"
"${sign[@]}" -in "$out/work/VDSkin.dll" -out "$out/VDSkin.dll.tmp" >"$out/sign.log" 2>&1 || {
  cat "$out/sign.log" >&2
  rm -f "$out/VDSkin.dll.tmp"
  die "osslsigncode could not sign the module"
}

# Every rule again on the signed file, the signature's image digest included.
if ! "$SKIN" verify "$out/VDSkin.dll.tmp"; then
  rm -f "$out/VDSkin.dll.tmp"
  die "the signed module breaks the module's rules (see above)"
fi
mv -f "$out/VDSkin.dll.tmp" "$out/VDSkin.dll"
echo "released $out/VDSkin.dll ($(stat -c %s "$out/VDSkin.dll") bytes, signed at $(date -u -d "@$when" +%FT%TZ))"
