#!/usr/bin/env bash
# The gallery of the built module: every written page of every locale folder pictured
# through the preview into BUILD/gallery (index.html, one PNG per page, state and locale).
#   tools/gallery/run.sh BUILD [--jobs N] [LOCALE...]
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-$repo/build}: run make first" >&2; exit 2; }
shift || true
cd "$repo"

fail() { echo "gallery: $*" >&2; exit 2; }
command -v node >/dev/null || fail "node is not installed"
command -v npm >/dev/null || fail "npm is not installed"
[ -x "${KX_CHROMIUM:-/usr/bin/chromium}" ] || fail "${KX_CHROMIUM:-/usr/bin/chromium} is missing (apt-get install chromium)"
for f in skin VDSkin.dll; do
  [ -e "$build/$f" ] || fail "$build/$f is missing: run make first"
done
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ] \
   || [ package.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
fi
KX_BUILD="$build" exec node tools/gallery/gallery.mjs "$@"
