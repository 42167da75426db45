#!/usr/bin/env bash
# Builds the Windows flavour (trelvik.exe with its window, VsCRLib.dll, zelbind.exe and the tests;
# scripts/build-windows.sh), makes its packages (scripts/package-windows.sh) and runs the tests
# under wine: the window tests on a virtual display, the others with none. Fails on any failure.
# Usage: scripts/test-windows.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"  # absolute: later steps change folder
jobs="$(nproc)"

start=$(date +%s)
"$root/scripts/build-windows.sh" "$build"
echo "Windows build: $(($(date +%s) - start)) s"
# The zips and the installer, checked for what they hold.
"$root/scripts/package-windows.sh" "$build"

# A prefix of the build's own, never the user's ~/.wine.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Everything but the windows, in parallel and with no display: the command line never needs
# one, and a message box then answers at once instead of waiting for a click.
(unset DISPLAY WAYLAND_DISPLAY && "$root/scripts/wine-ctest.sh" "$build" --parallel "$jobs" \
  --label-exclude window)

# The windows, one test after another on one virtual display: all of wine's programs share one
# server and its desktop, so two window tests at once could take each other's input.
"$root/scripts/with-display.sh" "$root/scripts/wine-ctest.sh" "$build" --label-regex window
