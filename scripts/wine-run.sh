#!/usr/bin/env bash
# Runs Windows programs under wine, in one of two ways:
# - one program: the emulator CMake puts before every test program of the Windows build. A 64-bit
#   program runs through wine64, a 32-bit one through wine (wine32), both in one prefix, which
#   WINEPREFIX must name (the build's own, never the user's ~/.wine).
# - --ctest: ctest on a Windows build folder under a wine server of its own, in the folder's own
#   prefix (<build-folder>/wine-prefix unless WINEPREFIX names another): a persistent server with
#   its output away from ctest's pipes (programs that inherit them keep ctest waiting), and one
#   warm-up run that makes the prefix before the first test is timed. The server's programs see
#   the display (or none) of the moment it starts, so each run starts its own and ends it.
#   Before ctest, each GoogleTest program runs once with all its cases (wine-batch.py), since a
#   program start under wine costs more than most cases; ctest then reports each case under its
#   own name from that run's result and runs alone any case that did not pass there.
#   TRELVIK_WINE_BATCH=0 leaves that out.
#   Now and then (about one program start in 2000 here) wine ends a program before its first
#   line, with nothing printed and nothing of ours run. So a test that fails gets one more run; a
#   test that really fails, fails both, and the Linux suites run the same tests without a second
#   chance.
# Usage: scripts/wine-run.sh <program.exe> [arguments...]
#        scripts/wine-run.sh --ctest <build-folder> [ctest options...]
set -euo pipefail
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Mono or Gecko in a fresh prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ "${1:-}" = --ctest ]; then
  build="$(realpath "$2")"  # absolute: ctest runs from /
  shift 2
  export WINEPREFIX="${WINEPREFIX:-$build/wine-prefix}"
  mkdir -p "$WINEPREFIX"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p >/dev/null 2>&1 </dev/null || true
  /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null
  # The test displays run no window manager, and a window that wine leaves to one waits two
  # seconds for it at every hide: wine places and focuses the test windows itself.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1 </dev/null
  status=0
  if [ "${TRELVIK_WINE_BATCH:-1}" = 1 ]; then
    export TRELVIK_WINE_RESULTS="$build/wine-results.$$"
    rm -rf "$TRELVIK_WINE_RESULTS"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/wine-batch.py" "$build" "$TRELVIK_WINE_RESULTS" "$@" ||
      status=$?
  fi
  (cd / && ctest --test-dir "$build" --output-on-failure --timeout 300 \
    --repeat until-pass:2 "$@") || status=$?
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "${TRELVIK_WINE_RESULTS:-}"
  exit "$status"
fi

if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: set WINEPREFIX to the build's own wine prefix" >&2
  exit 2
fi
# A case that passed or was skipped in its program's run before ctest: that run's output.
if [ -n "${TRELVIK_WINE_RESULTS:-}" ]; then
  kept="$TRELVIK_WINE_RESULTS/$(printf '%s\n' "$@" | sha1sum | cut -c1-40)"
  if [ -f "$kept" ]; then
    cat "$kept"
    exit 0
  fi
fi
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
