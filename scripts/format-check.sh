#!/usr/bin/env bash
# Checks that our C++ matches the repository's .clang-format: every .cpp and .h
# under tools/, tests/ and module/ of ROOT (node_modules and hidden folders left
# out). Prints each file that differs with clang-format's own lines saying
# where; exits 1 when one does, 0 when all match.
#   format-check.sh [ROOT]       (default: the checkout this script is in)
# FORMAT_FIX=1 rewrites the files in place instead (then checks again).
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"
command -v clang-format >/dev/null ||
  { echo "format-check: clang-format is missing (scripts/install-deps.sh check installs it)" >&2; exit 2; }
[ -f .clang-format ] || { echo "format-check: no .clang-format in $root" >&2; exit 2; }

files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(
  find tools tests module -type d \( -name node_modules -o -name '.?*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "format-check: no C++ sources under $root" >&2; exit 2; }

if [ -n "${FORMAT_FIX:-}" ]; then
  clang-format -i --style=file "${files[@]}"
fi
if out=$(clang-format --dry-run -Werror --style=file "${files[@]}" 2>&1); then
  echo "format-check: ${#files[@]} C++ files match .clang-format"
else
  echo "$out" | head -60 >&2
  bad=$(echo "$out" | sed -nE 's/^([^:]+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' | sort -u)
  echo "format-check: not formatted as .clang-format says (FORMAT_FIX=1 $0 rewrites them):" >&2
  echo "$bad" | sed 's/^/  /' >&2
  exit 1
fi
