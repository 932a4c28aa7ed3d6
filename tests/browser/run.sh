#!/usr/bin/env bash
# Browser tests: the ES3 lint of every page script, then every
# tests/browser/**/*.test.mjs in one node process against one Chromium and
# `skin serve` on the built module.
#   tests/browser/run.sh BUILD_DIR [filter...]
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-$repo/build}: run make first" >&2; exit 2; }
cd "$repo"
shift || true

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
# npm ci when node_modules is missing or older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ] \
   || [ package.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error || exit 1
fi

status=0
node tests/browser/lint.mjs || status=1
KX_BUILD="$build" node --test-reporter=tap tests/browser/all.mjs "$@" || status=1
exit $status
