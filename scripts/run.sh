#!/usr/bin/env bash
# Builds the program and runs it against the simulated card reader. Without arguments it opens
# the operator window (on $DISPLAY); with arguments it runs that command line, for example
# `scripts/run.sh -R build/out/device.bin` reads the controller's configuration memory into a
# file.
# Usage: scripts/run.sh [program arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

"$root/scripts/build.sh" "$build" >/dev/null
# The simulator keeps its controllers in this folder; it is made with a default scenario.
export TRELVIK_SIM_DIR="${TRELVIK_SIM_DIR:-$build/sim-state}"

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "The operator window needs a display. Without one, run it on a virtual one:" >&2
  echo "  xvfb-run -a scripts/run.sh" >&2
  echo "or use the command line: scripts/run.sh -R <file>" >&2
  exit 1
fi

status=0
"$build/bin/trelvik" "$@" || status=$?
if [ $# -ge 2 ] && [[ "$1" =~ ^[-/][rR]$ ]]; then
  if [ "$status" -eq 0 ]; then
    echo "Read $(stat -c %s "$2") bytes from the simulated controller ($TRELVIK_SIM_DIR) into $2"
  else
    echo "The read failed (exit status $status); see the line above. Nothing was saved." >&2
  fi
fi
exit "$status"
