#!/usr/bin/env bash
# Runs one Windows program under wine: the emulator CMake puts before every test program of the
# Windows build. WINEPREFIX must name the build's own prefix (scripts/test-windows.sh sets it).
set -euo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: set WINEPREFIX to the build's own wine prefix" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Mono or Gecko in a fresh prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec /usr/lib/wine/wine64 "$@"
