#!/usr/bin/env bash
# Builds the libFuzzer programs of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each one for a bounded time from its committed corpus.
# New inputs go to a work corpus in the build folder; the committed one is only read. A finding
# stops that target, keeps its input under fuzz-work/<target>/ and fails the script.
# Usage: scripts/fuzz.sh [seconds per target, 300] [seed, 0 = random] [targets...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-300}"
seed="${2:-0}"
shift 2 || shift $#
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ini record image sim_files command_line properties hex_listing production_log serial_settings)
fi
build="${TRELVIK_FUZZ_BUILD:-$root/build-fuzz}"

"$root/scripts/install-deps.sh"
cmake -S "$root" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

# Inputs are small files; the INI reader also gets large ones, so that a reader slower than
# linear runs into the per-input time limit.
max_len() {
  case "$1" in
    ini) echo 1048576 ;;
    *) echo 65536 ;;
  esac
}

# One target a processor at a time: each still fuzzes for its whole time on a processor of its
# own, and the pass takes a fraction of the time one after another would.
fuzz_target() {  # <target>: its verdict in <work>/verdict
  local target="$1" work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus"
  if "$build/fuzz/${target}_fuzzer" "$work/corpus" "$root/tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len "$target")" -artifact_prefix="$work/" -print_final_stats=1 \
      >"$work/log.txt" 2>&1; then
    echo passed >"$work/verdict"
  else
    echo failed >"$work/verdict"
  fi
}
running=0
for target in "${targets[@]}"; do
  rm -f "$build/fuzz-work/$target/verdict"
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_target "$target" &
  running=$((running + 1))
done
wait

status=0
passed=0
failed=0
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  if [ "$(cat "$work/verdict" 2>/dev/null)" != passed ]; then
    status=1
    failed=$((failed + 1))
    echo "$target: FINDING, see $work/log.txt"
  else
    passed=$((passed + 1))
  fi
  # The last status line (coverage, features, corpus) and the speed.
  last="$(grep -E '^#[0-9]+' "$work/log.txt" | tail -1 || true)"
  runs="$(grep -E '^stat::number_of_executed_units' "$work/log.txt" | awk '{print $2}' || true)"
  speed="$(grep -E '^stat::average_exec_per_sec' "$work/log.txt" | awk '{print $2}' || true)"
  echo "$target: ${runs:-?} runs, ${speed:-?} exec/s, ${last#* }"
done
echo "fuzz: $passed passed, $failed failed"
exit "$status"
