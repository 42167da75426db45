#!/usr/bin/env bash
# The Windows program's own window, seen from outside on the display that scripts/test.sh
# gives the window tests: with no command, trelvik.exe opens its window (the one linked into it),
# the window takes its target's title once the worker is ready, Escape closes it like its close
# box, and the program then exits with 0.
# Usage: operator-window-wine.sh <wine wrapper> <trelvik.exe> <VsCRLib.dll> <expected title>
set -uo pipefail
wine_run="$1"
program="$2"
library="$3"
title="$4"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no display"
folder="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$folder"' EXIT
cp "$program" "$library" "$folder/"
export TRELVIK_SIM_DIR="Z:$folder/sim-state"
cd "$folder"

"$wine_run" "$folder/$(basename "$program")" 2>"$folder/stderr" &
pid=$!
# The title changes from the template's to the target's when the worker is ready. Only a mapped
# window takes the keyboard: on a loaded machine wine names it before X shows it.
window="$(timeout 60 xdotool search --sync --onlyvisible \
  --name "^$(sed 's/[][().*^$]/\\&/g' <<<"$title")\$" | head -n 1)"
[ -n "$window" ] || fail "no window titled '$title' appeared: $(cat "$folder/stderr")"
for _ in $(seq 50); do
  xdotool windowfocus --sync "$window" 2>/dev/null && break
  sleep 0.1
done
xdotool key Escape
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs after Escape"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(cat "$folder/stderr")"
[ -f "$folder/config.ini" ] || fail "config.ini was not written back"
echo "window '$title' opened and closed; exit status 0"
