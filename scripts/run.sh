#!/usr/bin/env bash
# Builds the program and runs its main job against the simulated card reader: a command-line
# read of the controller's configuration memory into a file.
# Usage: scripts/run.sh [output-file]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
out="${1:-$build/out/device.bin}"

"$root/scripts/build.sh" "$build" >/dev/null
# The simulator keeps its controllers in this folder; it is made with a default scenario.
export TRELVIK_SIM_DIR="${TRELVIK_SIM_DIR:-$build/sim-state}"

status=0
"$build/bin/trelvik" -R "$out" || status=$?
if [ "$status" -eq 0 ]; then
  echo "Read $(stat -c %s "$out") bytes from the simulated controller ($TRELVIK_SIM_DIR) into $out"
else
  echo "The read failed (exit status $status); see the line above. Nothing was saved." >&2
fi
exit "$status"
