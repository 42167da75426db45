#!/usr/bin/env bash
# Builds the Windows flavour (trelvik.exe with its window, VsCRLib.dll, zelbind.exe and the tests)
# with mingw-w64 and wxMSW (scripts/build-wxmsw.sh), makes its packages
# (scripts/package-windows.sh) and runs the tests under wine, with no display. Fails on any
# failure.
# Usage: scripts/test-windows.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
jobs="$(nproc)"

# The posix thread model of the cross compiler (the win32 one has no std::thread in GCC 12);
# zlib for the window layer's toolkit.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 wine libz-mingw-w64-dev

start=$(date +%s)
# wxMSW for the window, built once and then taken from the cache.
wx_prefix="$("$root/scripts/build-wxmsw.sh" | tail -n 1)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DwxWidgets_DIR="$wx_prefix/lib/cmake/wxWidgets" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
  -DCMAKE_BUILD_TYPE=Release -DTRELVIK_WERROR=ON -DTRELVIK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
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
