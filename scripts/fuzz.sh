#!/usr/bin/env bash
# Runs every fuzz target (tools/skin/fuzz/fuzz_*.cpp) for a bounded time.
#
#   fuzz.sh BUILD SECONDS [TARGET...]     e.g. fuzz.sh build 60 reader serve
#
# Builds the targets in the sanitizer tree (scripts/sanitize.sh), makes the
# seeds (BUILD/fuzz/seeds: small generated modules, sections and records,
# the locale sources in small pieces, BUILD/VDSkin.dll's version record and
# text resources), adds tests/corpus/broken/*.dll for the reader and the
# inputs of mended faults kept in tools/skin/fuzz/regressions/<target>/, and
# runs each target for SECONDS with its corpus in BUILD/fuzz/corpus/<target>
# (kept between runs), its dictionary (<target>.dict) and its own flags
# (<target>.options: the cap on an input's size).
# With FUZZ_FRESH=1 (the test command) the run starts from the seeds alone in
# BUILD/fuzz/check/<target>, so that its time stays the same however large the
# kept corpus has grown. Up to FUZZ_JOBS targets run at once (default: one a
# core, at most 4).
# Prints, per target, the executions, their rate per second of wall time
# (libFuzzer's) and of processor time, and the corpus. Fails when a target
# finds a crash, a leak, a time-out or runs out of memory; the input is left
# in BUILD/fuzz/artifacts/ and the report printed.
set -euo pipefail

build=${1:-build}
seconds=${2:-60}
shift 2 || true
src=$(pwd)
fz=$build/fuzz
bin=$build/asan
cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$cores}
((jobs < 1)) && jobs=1
((jobs > 4)) && jobs=4

all=()
for f in tools/skin/fuzz/fuzz_*.cpp; do
  n=$(basename "$f" .cpp)
  all+=("${n#fuzz_}")
done
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

bins=()
for t in "${targets[@]}"; do bins+=("fuzz_$t"); done
mkdir -p "$fz"
if ! scripts/sanitize.sh build "$build" fuzz_seedgen "${bins[@]}" >"$fz/build.log" 2>&1; then
  cat "$fz/build.log"
  exit 1
fi

# No fill of fresh allocations and a smaller quarantine of freed ones: with
# ASan's defaults most of a small input's run goes to filling memory and
# faulting in pages never used again (a use after free is still caught while
# the block is among the last 16 MB freed).
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=0:max_malloc_fill_size=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

rm -rf "$fz/seeds"
modules=()
[ -f "$build/VDSkin.dll" ] && modules+=("$build/VDSkin.dll")
"$bin/fuzz_seedgen" "$fz/seeds" "${modules[@]}" >/dev/null
mkdir -p "$fz/artifacts" "$fz/logs"

corpora=$fz/corpus
if [ "${FUZZ_FRESH:-0}" = 1 ]; then
  corpora=$fz/check
  rm -rf "$corpora"
fi

run_one() {
  local t=$1 corpus=$corpora/$1 log=$fz/logs/$1.log
  local dirs=("$fz/seeds/$t") opts=()
  mkdir -p "$corpus"
  if [ "$t" = reader ] && compgen -G "tests/corpus/broken/*.dll" >/dev/null; then
    dirs+=(tests/corpus/broken)
  fi
  [ -d "tools/skin/fuzz/regressions/$t" ] && dirs+=("tools/skin/fuzz/regressions/$t")
  [ -f "tools/skin/fuzz/$t.dict" ] && opts+=("-dict=tools/skin/fuzz/$t.dict")
  # The target's own flags (its input size cap): one a line, '#' comments.
  local max=""
  if [ -f "tools/skin/fuzz/$t.options" ]; then
    while read -r o; do
      [[ -z $o || $o == \#* ]] && continue
      opts+=("$o")
      [[ $o == -max_len=* ]] && max=${o#-max_len=}
    done <"tools/skin/fuzz/$t.options"
  fi
  # Inputs of the kept corpus larger than the cap (from before it was set)
  # would only be cut to it on every start: dropped.
  [ -n "$max" ] && find "$corpus" -type f -size +"${max}"c -delete
  local start rc=0
  start=$(date +%s%N)
  # libFuzzer stops itself after -max_total_time; the outer limit only
  # bounds reading a large corpus (SIGINT: it prints its figures and exits 72).
  # The processor time it took (user and system) goes to $t.cpu: on a busy
  # machine the executions per second of processor time say more than
  # libFuzzer's own figure, which is per second of wall time.
  # -print_funcs=0: the functions a new input reaches are not named in the
  # log, which would start llvm-symbolizer and have it read the target's
  # debug information (a second or more of processor time in a short run).
  local TIMEFORMAT='%U %S'
  { time timeout --signal=INT --kill-after=30 $((seconds + 60)) \
    "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_funcs=0 -print_final_stats=1 -artifact_prefix="$fz/artifacts/$t-" "${opts[@]}" \
    "$corpus" "${dirs[@]}" >"$log" 2>&1 || rc=$?; } 2>"$fz/logs/$t.cpu"
  echo "$rc $((($(date +%s%N) - start) / 1000000))" >"$fz/logs/$t.rc"
}

echo "fuzzing ${targets[*]} for ${seconds} s each, $jobs at a time"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

# A target is meant to reach 10 million executions in an hour: 3,000 a
# second. Below that the row says so (without failing: a busy machine slows
# every target).
failed=0
printf '%-11s %11s %8s %8s %7s %8s %7s  %s\n' target executions "exec/s" "cpu/s" corpus size time result
for t in "${targets[@]}"; do
  log=$fz/logs/$t.log
  read -r rc ms <"$fz/logs/$t.rc"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cpu=?
  if read -r user sys <"$fz/logs/$t.cpu" 2>/dev/null && [ -n "${execs:-}" ]; then
    cpu=$(awk -v n="$execs" -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s > 0) ? n / (u + s) : 0 }')
  fi
  files=$(find "$corpora/$t" -type f | wc -l)
  kb=$(du -sk "$corpora/$t" | cut -f1)
  case $rc in
    0 | 72) result=ok ;;
    *) result="FAILED (exit $rc)"; failed=1 ;;
  esac
  if [[ $result == ok && ${rate:-0} -lt 3000 ]]; then
    result="ok, below 3,000/s"
  fi
  printf '%-11s %11s %8s %8s %7s %7sK %6d.%01ds  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$cpu" \
    "$files" "$kb" $((ms / 1000)) $((ms % 1000 / 100)) "$result"
done

if ((failed)); then
  for t in "${targets[@]}"; do
    read -r rc _ <"$fz/logs/$t.rc"
    [[ $rc == 0 || $rc == 72 ]] && continue
    echo
    echo "=== fuzz_$t failed; report (from $fz/logs/$t.log):"
    # A target's own check prints "<target>: what" before it aborts.
    sed -n "/^==[0-9]*==ERROR\\|runtime error\\|^$t: \\|deadly signal\\|ERROR: libFuzzer/,\$p" "$fz/logs/$t.log" |
      head -80
    echo "input: $(ls -t "$fz/artifacts/$t-"* 2>/dev/null | head -1)"
    echo "reproduce: $bin/fuzz_$t <input>"
  done
  exit 1
fi
