#!/usr/bin/env bash
# Browser tests: the ES3 lint of every page script, then every
# tests/browser/**/*.test.mjs, each file in a process of its own with its own
# Chromium and `skin serve` on the built module, several files at once.
#   tests/browser/run.sh BUILD_DIR [filter...]
# KX_BROWSER_JOBS sets how many files run at once (default: the core count,
# at least 2). Anything that keeps a step from running fails the run.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-$repo/build}: run make first" >&2; exit 2; }
cd "$repo"
shift || true

fail() { echo "browser tests: $*" >&2; exit 2; }
command -v node >/dev/null || fail "node is not installed"
command -v npm >/dev/null || fail "npm is not installed"
[ -x "${KX_CHROMIUM:-/usr/bin/chromium}" ] || fail "${KX_CHROMIUM:-/usr/bin/chromium} is missing (apt-get install chromium)"
for f in skin VDSkin.dll; do
  [ -e "$build/$f" ] || fail "$build/$f is missing: run make first"
done

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
# npm ci when node_modules is missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ] \
   || [ package.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error || fail "npm ci failed"
fi

status=0
echo "# lint"
KX_BUILD="$build" node tests/browser/lint.mjs || status=1
echo "# browser tests"
KX_BUILD="$build" node tests/browser/all.mjs "$@" || status=1
exit $status
