#!/usr/bin/env bash
# Runs every benchmark once in its smoke mode (KIOSK_BENCH_SMOKE=1: one iteration, one
# repetition, the smallest sizes, short pauses), to learn that each still builds, runs and
# reports no error, not how fast it is: every <name>_bench program or target a bench/*.cmake
# file adds (build/bin/<name>_bench, made by `cmake --build --preset default`) and every
# bench/*_bench.sh script.
# The first one that fails ends the run with its output and a non-zero status; a benchmark
# that runs longer than KIOSK_BENCH_SMOKE_LIMIT seconds (120 unless said) is stopped and
# fails. Each one's time is printed; its output is kept in build/bench-smoke/<name>.log.
#
#   bench/smoke.sh [NAME...]     (a program as build/bin/NAME, a script as bench/NAME.sh; all
#                                 if none)
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${KIOSK_BENCH_SMOKE_LIMIT:-120}
logs=build/bench-smoke
mkdir -p "$logs"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  # shellcheck disable=SC2207
  names=($(sed -En 's/.*add_(executable|custom_target)\(([A-Za-z0-9_]*_bench)\b.*/\2/p' \
    bench/*.cmake))
  for file in bench/*_bench.sh; do
    name=$(basename "$file")
    names+=("${name%.sh}")
  done
fi

run_one() {
  local name=$1 command
  # Programs draw offscreen; a script chooses its own display.
  if [ -f "bench/$name.sh" ]; then
    command=("bench/$name.sh")
  elif grep -Eqs "add_(executable|custom_target)\($name\b" bench/*.cmake; then
    command=(env QT_QPA_PLATFORM=offscreen "build/bin/$name")
    if [ ! -x "build/bin/$name" ]; then
      echo "bench smoke: build/bin/$name was not built (is the benchmark package installed?)" >&2
      return 1
    fi
  else
    echo "bench smoke: no benchmark called $name" >&2
    return 1
  fi
  local log=$logs/$name.log started status=0
  started=$(date +%s.%N)
  # `timeout` stops only the benchmark it started (by its process id); each benchmark ends
  # the processes it started itself.
  KIOSK_BENCH_SMOKE=1 timeout --kill-after=15 "$limit" \
    "${command[@]}" >"$log" 2>&1 </dev/null || status=$?
  local seconds
  seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
  if [ "$status" -ne 0 ]; then
    tail -40 "$log" >&2
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      echo "bench smoke: $name ran longer than $limit s (its output: $log)" >&2
    else
      echo "bench smoke: $name FAILED with status $status after $seconds s (its output: $log)" >&2
    fi
    return 1
  fi
  printf 'bench smoke: %-28s %6s s\n' "$name" "$seconds"
}

total_started=$(date +%s.%N)
for name in "${names[@]}"; do
  run_one "$name"
done
awk -v a="$total_started" -v b="$(date +%s.%N)" -v n=${#names[@]} \
  'BEGIN {printf "bench smoke: %d benchmarks in %.1f s\n", n, b - a}'
