#!/usr/bin/env bash
# The gallery of the built module: every written page of every locale folder pictured
# through the preview into BUILD/gallery (index.html, one PNG per page, state and locale).
#   tools/gallery/run.sh BUILD [--jobs N] [--accept] [LOCALE...]
# --accept: the pictures of a run with no failure become the baselines of the gallery test.
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$repo/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "no build folder ${1:-$repo/build}: run make first" >&2; exit 2; }
shift || true
cd "$repo"

. scripts/browser-prereqs.sh
browser_prereqs gallery "$build"
KX_BUILD="$build" exec node tools/gallery/gallery.mjs "$@"
