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

. scripts/browser-prereqs.sh
browser_prereqs "browser tests" "$build"

status=0
echo "# lint"
KX_BUILD="$build" node tests/browser/lint.mjs || status=1
echo "# browser tests"
KX_BUILD="$build" node tests/browser/all.mjs "$@" || status=1
exit $status
