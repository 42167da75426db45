#!/usr/bin/env bash
# Runs ctest on a Windows build folder under a wine server of its own: a persistent server with
# its output away from ctest's pipes (programs that inherit them keep ctest waiting), and one
# warm-up run that makes the prefix before the first test is timed. The server's programs see the
# display (or none) of the moment it starts, so each run starts its own. WINEPREFIX must name the
# build's own prefix (scripts/test-windows.sh sets it).
# Now and then (about one program start in 2000 here) wine ends a program before its first line,
# with nothing printed and nothing of ours run. So a test that fails gets one more run; a test
# that really fails, fails both, and the Linux suites run the same tests without a second chance.
# Usage: scripts/wine-ctest.sh <build-folder> [ctest options...]
set -euo pipefail
build="$(realpath "$1")"  # absolute: ctest runs from /
shift
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null || true
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 </dev/null
cd /
ctest --test-dir "$build" --output-on-failure --timeout 300 --repeat until-pass:2 "$@"
