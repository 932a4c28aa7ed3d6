#!/usr/bin/env bash
# The sanitizer tree: the host project built with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage hooks, at -O1, in
# BUILD/asan. One compile of the library serves the sanitized test suite and
# the fuzz targets (scripts/fuzz.sh).
#
#   sanitize.sh configure BUILD           configure BUILD/asan (once)
#   sanitize.sh build BUILD TARGET...     build only those targets
#   sanitize.sh test BUILD                build skin and skin_tests, run the suite
#
# JOBS in the environment sets the parallelism (default: nproc).
set -euo pipefail

cmd=${1:-}
build=${2:-build}
dir=$build/asan
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# clang, not gcc: libFuzzer exists only for clang, and sharing one
# instrumented library between the tests and the fuzz targets needs the same
# compiler for both.
san_flags="-O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
san_flags+=" -fsanitize=fuzzer-no-link"

# Every finding stops the program with a report and a non-zero exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-}

# The tests' own sources: sanitized, but not optimised and without the fuzzing
# coverage (only the library is shared with the fuzz targets).
test_flags="-O0;-fno-sanitize=fuzzer-no-link"

configure() {
  local want="$san_flags|$test_flags"
  [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/.configured-with" 2>/dev/null)" = "$want" ] && return 0
  cmake -S . -B "$dir" \
    -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$san_flags" \
    -DSKIN_TEST_COMPILE_OPTIONS="$test_flags" \
    -DSKIN_FUZZ=ON >/dev/null
  echo "$want" >"$dir/.configured-with"
}

build_targets() {
  configure
  # Run from make, the inner make would print every directory it enters.
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build "$dir" -j "$jobs" --target "$@"
}

case "$cmd" in
  configure) configure ;;
  build)
    shift 2
    build_targets "$@"
    ;;
  test)
    build_targets skin skin_tests
    echo "skin_tests under ASan + UBSan (clang, -O1; halt on error, leaks detected), $jobs shards"
    start=$(date +%s%N)
    # The suite split into shards run side by side (GoogleTest sharding);
    # each shard is a process of its own, so a leak fails its shard.
    logs=$dir/sanitize-logs
    rm -rf "$logs" && mkdir -p "$logs"
    pids=()
    for ((i = 0; i < jobs; i++)); do
      GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "$dir/skin_tests" --gtest_brief=1 \
        >"$logs/shard$i.log" 2>&1 &
      pids+=($!)
    done
    failed=0
    for ((i = 0; i < jobs; i++)); do
      if ! wait "${pids[$i]}"; then
        failed=1
        echo "--- shard $i of $jobs failed:"
        cat "$logs/shard$i.log"
      fi
    done
    ms=$((($(date +%s%N) - start) / 1000000))
    passed=$(cat "$logs"/shard*.log | awk '/^\[  PASSED  \]/ { n += $4 } END { print n + 0 }')
    printf 'sanitized suite: %s tests passed, %d.%01d s\n' "${passed:-0}" $((ms / 1000)) $((ms % 1000 / 100))
    exit $failed
    ;;
  *)
    echo "usage: $0 configure|build|test BUILD [TARGET...]" >&2
    exit 2
    ;;
esac
