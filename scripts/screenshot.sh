#!/usr/bin/env bash
# The README's pictures: builds, opens the operator window on a virtual display against a fresh
# simulated card reader, clicks Read, answers the result box and saves a picture of the window;
# then opens the detail dialog with ">" and saves a picture of it. linux (the default) takes them
# from the Linux build; win64 or win32 from that Windows flavour under wine (win32 needs wine32),
# where wxMSW saves BMP, which becomes PNG here.
# Usage: scripts/screenshot.sh [linux|win64|win32] [picture.png] [detail-picture.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
flavour=linux
case "${1:-}" in
  linux) shift ;;
  win64 | win32) source "$root/scripts/windows-flavour.sh" ;;
esac
suffix=""
[ "$flavour" = linux ] || suffix=-windows
picture="$(realpath -m "${1:-$root/docs/operator-window$suffix.png}")"
detail="$(realpath -m "${2:-$root/docs/detail-dialog$suffix.png}")"
mkdir -p "$(dirname "$picture")" "$(dirname "$detail")"
area="$(mktemp -d)"

if [ "$flavour" = linux ]; then
  trap 'rm -rf "$area"' EXIT
  build="$root/build"
  "$root/scripts/build.sh" "$build" >/dev/null
  TRELVIK_SIM_DIR="$area/sim-state" TRELVIK_BIN_DIR="$build/bin" \
    "$root/scripts/with-display.sh" "$build/tests/window_screenshot" "$picture" "$detail"
  exit 0
fi

build="$default_build"
"$root/scripts/build-windows.sh" "$flavour" "$build" window_screenshot VsCRLib
export WINEPREFIX="$build/wine-prefix"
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
