#!/usr/bin/env bash
# The Windows flavour's pictures for the README: builds it, opens the operator window under wine
# on a virtual display against a fresh simulated card reader, clicks Read, answers the result box
# and saves a picture of the window; then opens the detail dialog with ">" and saves a picture of
# it. wxMSW saves BMP, which becomes PNG here.
# Usage: scripts/screenshot-windows.sh [picture.png] [detail-picture.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
picture="$(realpath -m "${1:-$root/docs/operator-window-windows.png}")"
detail="$(realpath -m "${2:-$root/docs/detail-dialog-windows.png}")"

"$root/scripts/build-windows.sh" "$build" window_screenshot VsCRLib
mkdir -p "$(dirname "$picture")" "$(dirname "$detail")"
area="$(mktemp -d)"
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$area"' EXIT
# The wine server starts on the display, so the program's windows land there.
TRELVIK_SIM_DIR="Z:$area/sim-state" TRELVIK_BIN_DIR="Z:$build/bin" \
  "$root/scripts/with-display.sh" bash -c '
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    exec "$0" "$1" "Z:$2/window.bmp" "Z:$2/detail.bmp" </dev/null' \
  "$root/scripts/wine-run.sh" "$build/tests/window_screenshot.exe" "$area"
"$root/scripts/bmp-to-png.py" "$area/window.bmp" "$picture"
"$root/scripts/bmp-to-png.py" "$area/detail.bmp" "$detail"
echo "saved $picture and $detail"
