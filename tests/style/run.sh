#!/usr/bin/env bash
# The C++ habits the test command holds us to, each shown to fail where it should:
#  - the format check (scripts/format-check.sh): a scratch copy of a source
#    passes it, the same copy with one mis-formatted line fails it; then the
#    whole tree passes it;
#  - warnings are errors in the host build: a library source's own compile
#    command (BUILD/host/compile_commands.json) turns an unused variable in a
#    scratch file into a failed compile, and compiles the file without it.
# The build itself (make) compiling clean with those flags is the rest.
#   tests/style/run.sh BUILD
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:?usage: $0 BUILD}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0 passed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
check=$root/scripts/format-check.sh

# A scratch tree: the config and one real source, formatted as it is in the tree.
mkdir -p "$scratch/tree/tools/skin/src/reading"
cp "$root/.clang-format" "$scratch/tree/"
cp "$root/tools/skin/src/reading/io.cpp" "$scratch/tree/tools/skin/src/reading/"
if bash "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
  ok "a formatted copy of io.cpp passes the format check"
else
  fail "a formatted copy of io.cpp fails the format check:"; cat "$scratch/out"
fi
# One line written against the style (spaces inside parentheses, a brace on
# the line of the statement).
printf 'namespace skin {\nint  badlyFormatted( int x ){ return x; }\n}  // namespace skin\n' \
  >>"$scratch/tree/tools/skin/src/reading/io.cpp"
if bash "$check" "$scratch/tree" >"$scratch/out" 2>&1; then
  fail "a mis-formatted line passed the format check"
elif grep -q 'io.cpp' "$scratch/out"; then
  ok "a mis-formatted line fails the format check, naming the file"
else
  fail "the format check failed without naming the file:"; cat "$scratch/out"
fi

if bash "$check" "$root" >"$scratch/out" 2>&1; then
  ok "$(cat "$scratch/out")"
else
  fail "the tree is not formatted as .clang-format says:"; cat "$scratch/out"
fi

# The compile command the build uses for a library source, pointed at a
# scratch file.
db=$build/host/compile_commands.json
src=$root/tools/skin/src/reading/io.cpp
if ! cmd=$(python3 - "$db" "$src" <<'PY'
import json, shlex, sys, os
db, src = sys.argv[1], os.path.realpath(sys.argv[2])
for e in json.load(open(db)):
    if os.path.realpath(os.path.join(e["directory"], e["file"])) == src:
        args = e.get("arguments") or shlex.split(e["command"])
        # the compiler and its flags, without the source, the output and dependency files
        out, skip = [], False
        for a in args:
            if skip: skip = False; continue
            if a in ("-o", "-MF", "-MT", "-MQ", "-c"): skip = a != "-c"; continue
            if a.startswith(("-MD", "-MMD")) or os.path.realpath(a) == src: continue
            out.append(a)
        print(shlex.join(out)); sys.exit(0)
sys.exit(1)
PY
); then
  fail "no compile command for $src in $db (is CMAKE_EXPORT_COMPILE_COMMANDS on?)"
else
  printf 'int scratchFunction(int x) {\n  int unused = x * 2;\n  return x;\n}\n' >"$scratch/unused.cpp"
  printf 'int scratchFunction(int x) {\n  int used = x * 2;\n  return used;\n}\n' >"$scratch/clean.cpp"
  if eval "$cmd" -c "$scratch/clean.cpp" -o "$scratch/clean.o" >"$scratch/out" 2>&1; then
    ok "the build's compile command compiles a clean scratch file"
  else
    fail "the build's compile command fails on a clean scratch file:"; cat "$scratch/out"
  fi
  if eval "$cmd" -c "$scratch/unused.cpp" -o "$scratch/unused.o" >"$scratch/out" 2>&1; then
    fail "an unused variable compiles with the build's flags (warnings are not errors): $cmd"
  elif grep -q 'unused' "$scratch/out"; then
    ok "an unused variable fails the build's compile (-Werror)"
  else
    fail "the scratch compile failed for another reason:"; cat "$scratch/out"
  fi
fi

echo "style: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
