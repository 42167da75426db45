#!/usr/bin/env bash
# The operator window's figures: how live the window stays during a 64 KiB Update, and its
# start-up time and peak memory against a minimal wx dialog, each on a display of its own; the
# detail dialog's keystroke-to-hex-view time on a 64 KiB image; then the command line's read
# time, against an earlier build's program when one is given.
# Usage: scripts/bench-window.sh [build-folder] [earlier program with VsCRLib.so beside it]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
earlier="${2:-}"

cmake --build "$build" --target trelvik window_responsiveness_bench window_first_paint \
  detail_keystroke_bench >/dev/null
echo "== Window thread during a 64 KiB Update (realistic latency, real fixed waits)"
TRELVIK_BIN_DIR="$build/bin" "$root/scripts/with-display.sh" \
  "$build/bench/window_responsiveness_bench" | grep -v '^box:'
echo "== Start-up and peak memory"
"$root/scripts/with-display.sh" /usr/bin/python3 "$root/bench/window_start.py" \
  "$build/bench/window_first_paint" "$build/bin" 10
echo "== Detail dialog: keystroke on the LUN page to the re-rendered hex view (64 KiB FLASH image)"
TRELVIK_BIN_DIR="$build/bin" "$root/scripts/with-display.sh" \
  "$build/bench/detail_keystroke_bench" | grep -v '^box:'
echo "== Command-line read of 64 KiB"
if [ -n "$earlier" ]; then
  /usr/bin/python3 "$root/bench/command_line_time.py" "$earlier" "$build/bin/trelvik" 100
else
  /usr/bin/python3 "$root/bench/command_line_time.py" "$build/bin/trelvik" "$build/bin/trelvik" 100
fi
