#!/usr/bin/env bash
# Builds one Windows flavour, win64 (the default) or win32 (trelvik.exe with its window,
# VsCRLib.dll, zelbind.exe and the tests; scripts/build-windows.sh), makes its packages
# (scripts/package-windows.sh) and runs the tests under wine: the window tests on a virtual
# display, the others with none; then installs the installer under wine. Fails on any failure.
# 32-bit Windows programs (the win32 suite, and every NSIS installer) run only with
# TRELVIK_WINE32=1, on a machine whose kernel runs 32-bit programs; otherwise the builds, the
# packages and the checks of their files still run.
# Usage: scripts/test-windows.sh [win64|win32] [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/windows-flavour.sh"
build="$(realpath -m "${1:-$default_build}")"  # absolute: later steps change folder
jobs="$(nproc)"

start=$(date +%s)
"$root/scripts/build-windows.sh" "$flavour" "$build"
echo "Windows build ($flavour): $(($(date +%s) - start)) s"
# The zips and the installer, checked for what they hold.
"$root/scripts/package-windows.sh" "$flavour" "$build"

# Every program of the flavour is of its word size.
want=pei-x86-64
[ "$flavour" = win32 ] && want=pei-i386
for program in "$build"/bin/*.exe "$build"/bin/*.dll; do
  if ! x86_64-w64-mingw32-objdump -f "$program" | grep -q "file format $want"; then
    echo "test-windows.sh: $program is not $want" >&2
    exit 1
  fi
done

# 32-bit Windows programs (the win32 suite and every NSIS installer) run under wine32, which
# needs a kernel that runs 32-bit programs; some virtual machines' kernels refuse them outright
# ("Exec format error"). Those runs are asked for with TRELVIK_WINE32=1.
runs_32bit=no
if [ "${TRELVIK_WINE32:-0}" = 1 ]; then
  # wine32 is a package of the i386 architecture, which install-deps.sh adds to dpkg first.
  "$root/scripts/install-deps.sh" wine32:i386
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    runs_32bit=yes
  else
    echo "test-windows.sh: TRELVIK_WINE32=1, but this machine cannot run 32-bit programs" >&2
    exit 1
  fi
else
  echo "test-windows.sh: SKIPPED the installer$([ "$flavour" = win32 ] && echo " and the 32-bit suite")" \
    "under wine32 (set TRELVIK_WINE32=1 where the kernel runs 32-bit programs). The $flavour" \
    "build and packages above were made and checked." >&2
fi

if [ "$runs_32bit" = yes ]; then
  "$root/tests/packaging/windows-installer.sh" \
    "$(ls "$build"/packages/Trelvik-*-"$flavour".exe)" "$flavour" "$build/installer-test"
fi
if [ "$flavour" = win32 ] && [ "$runs_32bit" = no ]; then
  exit 0
fi

# A prefix of the build's own, never the user's ~/.wine.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

# Everything but the windows, in parallel and with no display: the command line never needs
# one, and a message box then answers at once instead of waiting for a click.
(unset DISPLAY WAYLAND_DISPLAY && "$root/scripts/wine-run.sh" --ctest "$build" --parallel "$jobs" \
  --label-exclude window)

# The windows, one test after another on one virtual display: all of wine's programs share one
# server and its desktop, so two window tests at once could take each other's input.
"$root/scripts/with-display.sh" "$root/scripts/wine-run.sh" --ctest "$build" --label-regex window
