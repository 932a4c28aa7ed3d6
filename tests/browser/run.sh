#!/usr/bin/env bash
# Browser tests: the ES3 lint of every page script, and beside it every
# tests/browser/**/*.test.mjs, each file in a process of its own with its own
# `skin serve`, on its worker's Chromium (all.mjs), several files at once.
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

# The lint runs beside the test files (a few seconds of one core at the
# start, while the first files start their servers); its output comes after.
status=0
lint_out=$(mktemp)
trap 'rm -f "$lint_out"' EXIT
KX_BUILD="$build" node tests/browser/lint.mjs >"$lint_out" 2>&1 &
lint=$!
echo "# browser tests"
KX_BUILD="$build" node tests/browser/all.mjs "$@" || status=1
lint_status=0
wait "$lint" || lint_status=$?
echo "# lint"
cat "$lint_out"
[ "$lint_status" -eq 0 ] || { echo "# the lint failed (exit $lint_status)"; status=1; }
exit $status
