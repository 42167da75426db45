#!/usr/bin/env bash
# Runs one Windows program under wine: the emulator CMake puts before every test program of the
# Windows build. A 64-bit program runs through wine64, a 32-bit one through wine (wine32), both
# in one prefix. WINEPREFIX must name the build's own prefix (scripts/test-windows.sh sets it).
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: set WINEPREFIX to the build's own wine prefix" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Mono or Gecko in a fresh prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
loader=/usr/lib/wine/wine64
# The PE header's machine field: 0x014c is x86. Its offset is at 0x3C of the file.
if [ -f "${1:-}" ]; then
  offset="$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ' || true)"
  if [ -n "$offset" ] &&
    [ "$(od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' ')" = "014c" ]; then
    loader=/usr/lib/wine/wine
  fi
fi
exec "$loader" "$@"
