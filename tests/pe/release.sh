#!/usr/bin/env bash
# `make release` with a throwaway certificate made here (a CA and a
# code-signing certificate it issued, valid for a day):
#   - without the two settings, a clear error;
#   - a key that the repository tracks is refused;
#   - the signed module passes osslsigncode verify (trusting the throwaway CA)
#     and skin verify;
#   - two release builds in two folders are byte-identical, and one signed at
#     another time differs only in the signature;
#   - a copy with one resource byte changed fails both verifiers.
#   tests/pe/release.sh BUILD          (uses BUILD/skin, or SKIN)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "$1" && pwd)
export SKIN=${SKIN:-$build/skin}
release=$root/scripts/release.sh

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
pass() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failed=1; }

unset VDSKIN_SIGN_CERT VDSKIN_SIGN_KEY VDSKIN_SIGN_PASS_FILE VDSKIN_SIGN_TSA VDSKIN_SIGN_TIME \
  SOURCE_DATE_EPOCH

if out=$(bash "$release" "$tmp/none" 2>&1); then
  fail "a release without settings succeeded"
elif grep -q 'set VDSKIN_SIGN_CERT' <<<"$out"; then
  pass "without settings: $out"
else
  fail "without settings, unclear message: $out"
fi

(
  cd "$tmp"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 1 \
    -subj "/CN=Kestrix throwaway CA" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign
  openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj "/CN=Kestrix throwaway signer"
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext.cnf
  openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 \
    -extfile ext.cnf -out sign.pem
) >"$tmp/openssl.log" 2>&1 || { cat "$tmp/openssl.log"; echo "FAIL: openssl could not make the certificate"; exit 1; }
export VDSKIN_SIGN_CERT=$tmp/sign.pem VDSKIN_SIGN_KEY=$tmp/sign.key

if out=$(VDSKIN_SIGN_KEY=$root/README.md bash "$release" "$tmp/none" 2>&1); then
  fail "a key from the repository was accepted"
else
  grep -q 'committed to the repository' <<<"$out" && pass "a key in the repository is refused" ||
    fail "a key in the repository: unclear message: $out"
fi

export VDSKIN_SIGN_TIME=1767225600 # 2026-01-01
bash "$release" "$tmp/a" || fail "release build a"
bash "$release" "$tmp/b" || fail "release build b"
a=$tmp/a/release/VDSkin.dll b=$tmp/b/release/VDSkin.dll
[ -f "$a" ] && [ -f "$b" ] || { echo "FAIL: no release module"; exit 1; }

osslsigncode verify -CAfile "$tmp/ca.pem" -in "$a" >"$tmp/verify.log" 2>&1 &&
  pass "osslsigncode verify (throwaway CA trusted)" || { cat "$tmp/verify.log"; fail "osslsigncode verify"; }
"$SKIN" verify "$a" >/dev/null && pass "skin verify on the signed module" ||
  fail "skin verify on the signed module"
cmp -s "$a" "$b" && pass "two release builds are byte-identical" || fail "two release builds differ"

# Signed at another time: only the signature differs.
cp "$a" "$tmp/a.dll"
VDSKIN_SIGN_TIME=1767312000 bash "$release" "$tmp/a" >/dev/null || fail "release build at another time"
if cmp -s "$a" "$tmp/a.dll"; then
  fail "another signing time left the module unchanged"
else
  osslsigncode remove-signature -in "$tmp/a.dll" -out "$tmp/a-bare.dll" >/dev/null
  osslsigncode remove-signature -in "$a" -out "$tmp/c-bare.dll" >/dev/null
  cmp -s "$tmp/a-bare.dll" "$tmp/c-bare.dll" &&
    pass "signed at another time, the module differs only in its signature" ||
    fail "signed at another time, bytes outside the signature differ"
fi

# One resource byte changed after signing.
cp "$tmp/a.dll" "$tmp/bad.dll"
at=$(grep -abio '<html' "$tmp/bad.dll" | head -1 | cut -d: -f1)
[ -n "$at" ] || { echo "FAIL: no page found in the module"; exit 1; }
printf 'X' | dd of="$tmp/bad.dll" bs=1 seek="$at" conv=notrunc status=none
if osslsigncode verify -CAfile "$tmp/ca.pem" -in "$tmp/bad.dll" >/dev/null 2>&1; then
  fail "osslsigncode accepted a changed module"
else
  pass "osslsigncode refuses a module changed after signing"
fi
if out=$("$SKIN" verify "$tmp/bad.dll" --rule signature 2>&1); then
  fail "skin verify accepted a changed module"
else
  grep -q 'signs other bytes' <<<"$out" && pass "skin verify reports the changed module" ||
    fail "skin verify, unexpected message: $out"
fi

[ "$failed" -eq 0 ]
