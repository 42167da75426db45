#!/usr/bin/env bash
# Builds, opens the operator window on a virtual display against a fresh simulated card reader,
# clicks Read, answers the result box and saves a PNG picture of the window; then opens the
# detail dialog with ">" and saves a picture of it: the pictures the README shows.
# Usage: scripts/screenshot.sh [picture.png] [detail-picture.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
picture="$(realpath -m "${1:-$root/docs/operator-window.png}")"
detail="$(realpath -m "${2:-$root/docs/detail-dialog.png}")"

"$root/scripts/build.sh" "$build" >/dev/null
mkdir -p "$(dirname "$picture")" "$(dirname "$detail")"
state="$(mktemp -d)"
trap 'rm -rf "$state"' EXIT
TRELVIK_SIM_DIR="$state/sim-state" TRELVIK_BIN_DIR="$build/bin" \
  "$root/scripts/with-display.sh" "$build/tests/window_screenshot" "$picture" "$detail"
