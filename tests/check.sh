#!/usr/bin/env bash
# The test steps of `make check`, after the packages and the build: each step
# is `make test-NAME`, its output kept whole in BUILD/check/NAME.log, and
# independent steps run side by side in lanes, so that cores a step leaves
# idle (waiting on Wine, a browser, a link) are used by another:
#   browser:  test-browser (its own workers fill the cores)
#   tool:     test-cpp, test-style, test-pe, test-release, test-sanitize, test-fuzz
#             (the last two share the sanitizer tree, one after the other)
#   wine:     test-wine, test-res (the shared prefix is made first, once)
#   pipeline: test-fixture, test-clangcl (with the same prefix), test-build
# While it runs, a line per step started and ended, and the browser step's
# progress (files done of files). At the end: the output of each failed step,
# then a summary, one line per step (what it ran, passed, failed, its time)
# and the total; a failed step's first failure lines are repeated under it.
# Each step's processor time is what its processes used (on two cores, the
# least wall time it can take is half of it); a server that outlives its step,
# such as wineserver, is not counted.
# BUILD/check/summary.tsv keeps the same figures (tests/bench reads it).
#   tests/check.sh BUILD [STEP...]     (STEP: cpp, browser ... default all)
# CHECK_VERBOSE=1 prints every step's whole output as it ends.
# MAKE names the make to run the steps with.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD [STEP...]" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
shift
make=${MAKE:-make}
out=$build/check
mkdir -p "$out"
rm -f "$out"/*.log "$out"/*.result "$out/summary.tsv"

declare -A what=(
  [cpp]="GoogleTest suite (ctest)"
  [style]="clang-format, -Werror; each shown to fail"
  [pe]="pefile against skin ls and version"
  [release]="signed release, osslsigncode"
  [sanitize]="GoogleTest under ASan and UBSan"
  [fuzz]="each fuzz target briefly"
  [wine]="Wine loader: resources, references, version"
  [res]="Wine's res: protocol, every reference"
  [fixture]="pipeline over a generated tree"
  [clangcl]="clang-cl build, verified, Wine"
  [build]="module step: edits during and after a build, moved checkout"
  [browser]="lint and browser test files"
)
order=(cpp style pe release sanitize fuzz wine res fixture clangcl build browser)
want=("$@")
[ ${#want[@]} -gt 0 ] || want=("${order[@]}")
for s in "${want[@]}"; do
  [ -n "${what[$s]:-}" ] || { echo "no step $s; the steps are: ${order[*]}" >&2; exit 2; }
done
wanted() { local s; for s in "${want[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

now() { date +%s.%N; }
t0=$(now)
stamp() { awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%6.1f s", b - a }'; }

# passed and failed counts from a step's log ("-" when it prints none).
counts() {
  local step=$1 log=$2
  case $step in
    sanitize)
      awk '/^sanitized suite: [0-9]+ tests passed/ { p = $3 }
           /^\[  FAILED  \] [A-Za-z_0-9]+\.[A-Za-z_0-9\/]+/ { f[$4] = 1 }
           END { n = 0; for (k in f) n++; if (p != "" || n) print p + 0, n }' "$log" ;;
    cpp)
      sed -nE 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 \1/p' "$log" | tail -1 |
        awk '{ print $1 - $2, $2 }' ;;
    browser)
      awk '/^# pass [0-9]+$/ { p = $3 } /^# fail [0-9]+$/ { f = $3 } END { if (p != "") print p, f + 0 }' "$log" ;;
    fuzz)
      awk '/ ok(,.*| \(stopped at the time limit\))?$/ { p++ } / FAILED \(exit [0-9]+\)$/ { f++ }
           END { if (p + f) print p + 0, f + 0 }' "$log" ;;
    release | build | style)
      awk '/^ok: / { p++ } /^FAIL: / { f++ } END { if (p + f) print p + 0, f + 0 }' "$log" ;;
    *)
      sed -nE 's/.*\b([0-9]+) passed, ([0-9]+) failed.*/\1 \2/p' "$log" | tail -1 ;;
  esac
}

# step NAME: runs `make test-NAME` into its log; writes NAME.result:
# status seconds passed failed.
step() {
  local name=$1 log=$out/$1.log s0 s1 status
  echo "[$(stamp)] start $name"
  s0=$(now)
  # The compile-heavy steps yield the cores to the browser's, whose tests wait on
  # drawn frames and timers.
  local nice=()
  case $name in sanitize | fuzz) nice=(nice -n 10) ;; esac
  # In a subshell whose `times` then gives the processor time of the step's
  # processes (a server that outlives the step, such as wineserver, not counted).
  local times=$out/$name.times
  run() {
    "${nice[@]}" "$make" -s --no-print-directory -C "$root" BUILD="$build" "test-$name"
    local s=$?
    times >"$times"
    return $s
  }
  if [ "$name" = browser ]; then
    # the progress lines through as they come; everything into the log
    (run) 2>&1 | tee "$log" | grep --line-buffered '^# browser: '
    status=${PIPESTATUS[0]}
  else
    (run) >"$log" 2>&1
    status=$?
  fi
  s1=$(now)
  read -r p f < <(counts "$name" "$log") || { p=-; f=-; }
  # children's user and system time, the second line of `times`: "0m1.5s 0m0.25s"
  cpu=$(sed -n 2p "$times" 2>/dev/null | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%.0f", n }')
  # Chromium's helper processes end re-parented, out of `times`' reach: the
  # browser runner counts them itself.
  if [ "$name" = browser ]; then
    local own
    own=$(sed -nE 's/^# browser: processor time ([0-9]+) s.*/\1/p' "$log" | tail -1)
    [ -n "$own" ] && [ "$own" -gt "${cpu:-0}" ] && cpu=$own
  fi
  echo "$status $(awk -v a="$s0" -v b="$s1" 'BEGIN { printf "%.1f", b - a }') ${p:--} ${f:--} ${cpu:--}" >"$out/$name.result"
  echo "[$(stamp)] $( [ "$status" -eq 0 ] && echo 'ok  ' || echo 'FAIL') $name"
  if [ -n "${CHECK_VERBOSE:-}" ]; then
    echo "----- $name -----"
    cat "$log"
  fi
  return "$status"
}

# lane STEP...: the steps one after the other (each runs even if one before failed).
lane() {
  local s
  for s in "$@"; do
    wanted "$s" && step "$s"
  done
  return 0
}

echo "make check: the steps run side by side; each one's output is in $out/<step>.log"
pids=()
lane browser & pids+=($!)
lane cpp style pe release sanitize fuzz & pids+=($!)
lane wine res & pids+=($!)
lane fixture clangcl build & pids+=($!)
for sig in INT TERM; do
  trap 'kill "${pids[@]}" 2>/dev/null; exit 1' "$sig"
done
wait "${pids[@]}"
t1=$(now)

# The failure lines of a log: the first that say FAIL, not ok, error ...;
# else its last lines.
first_failures() {
  local log=$1 lines
  # (a passing test's own name may hold such words: "ok" and "# Subtest:" lines are not failures)
  # A TAP error written as a block ("error: |-") has its message on the next line: that too.
  lines=$(awk '
    /^[[:space:]]*(ok [0-9]|# Subtest:)/ { next }
    more { if ($0 ~ /^[[:space:]]*$/) next; print; more = 0; if (++n >= 12) exit; next }
    /^(FAIL|not ok)|[[:space:]]not ok |\[  FAILED  \]|(^|[^a-z])(error|Error|ERROR)[: ]|Assertion|\*\*\*Failed|unexpected / {
      print; if (++n >= 12) exit
      if ($0 ~ /error: [|]-?[[:space:]]*$/) more = 1
    }' "$log")
  if [ -n "$lines" ]; then
    echo "$lines" | cut -c1-220
  else
    tail -12 "$log" | cut -c1-220
  fi
}

failed=0
cpu_total=0
for s in "${order[@]}"; do
  wanted "$s" || continue
  read -r status _ <"$out/$s.result" 2>/dev/null || status=1
  if [ "$status" -ne 0 ] && [ -z "${CHECK_VERBOSE:-}" ]; then
    echo
    echo "===== $s failed: its whole output ($out/$s.log) ====="
    cat "$out/$s.log"
  fi
done

echo
echo "===== make check: summary ====="
printf '%-9s %-44s %-6s %7s %7s %8s %10s\n' step "what it ran" result passed failed time processor
for s in "${order[@]}"; do
  wanted "$s" || continue
  if ! read -r status secs p f cpu <"$out/$s.result" 2>/dev/null; then
    status=1 secs=- p=- f=- cpu=-
  fi
  result=ok
  [ "$status" -eq 0 ] || { result=FAILED; failed=$((failed + 1)); }
  printf '%-9s %-44s %-6s %7s %7s %6s s %8s s\n' "$s" "${what[$s]}" "$result" "$p" "$f" "$secs" "${cpu:--}"
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$s" "$result" "$p" "$f" "$secs" "${cpu:--}" >>"$out/summary.tsv"
  [ "${cpu:--}" = - ] || cpu_total=$((cpu_total + cpu))
  if [ "$result" = FAILED ]; then
    first_failures "$out/$s.log" | sed 's/^/            | /'
  fi
done
total=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
printf 'total\t%s\t-\t-\t%s\n' "$([ $failed -eq 0 ] && echo ok || echo FAILED)" "$total" >>"$out/summary.tsv"
steps=0
for s in "${order[@]}"; do wanted "$s" && steps=$((steps + 1)); done
echo "total: $steps steps, $((steps - failed)) passed, $failed failed, $total s wall on $(nproc) cores, $cpu_total s of processor time (load $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$failed" -eq 0 ]
