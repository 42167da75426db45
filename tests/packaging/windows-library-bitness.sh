#!/usr/bin/env bash
# Each Windows flavour beside the other flavour's real VsCRLib.dll: the program exits with
# 41501 and says which word size the library has and which Trelvik to use instead. The 32-bit
# program's half runs where wine32 is installed and the kernel runs 32-bit programs.
# Usage: tests/packaging/windows-library-bitness.sh <win64-build> <win32-build>
set -euo pipefail
win64="$(realpath "$1")"
win32="$(realpath "$2")"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
export WINEPREFIX="$win64/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export TRELVIK_SIM_DIR="$work/sim"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY  # a box would wait for a click; without a display it goes to stderr

pairing() {  # <program build> <library build> <expected line>
  local folder="$work/pair" status=0
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$1/bin/trelvik.exe" "$2/bin/VsCRLib.dll" "$folder/"
  "$root/scripts/wine-run.sh" "$folder/trelvik.exe" -R 'C:\out.bin' >"$work/out" 2>"$work/err" ||
    status=$?
  # The shell sees the exit code's low byte: 41501 is 29.
  if [ "$status" -ne 29 ] || ! tr -d '\r' <"$work/err" | grep -qxF "trelvik: $3"; then
    echo "windows-library-bitness.sh: $(basename "$1") beside $(basename "$2")'s library" \
      "exited $status and said:" >&2
    cat "$work/err" >&2
    exit 1
  fi
  echo "$(basename "$1")/trelvik.exe beside $(basename "$2")/VsCRLib.dll: $3"
}

pairing "$win64" "$win32" \
  "VsCRLib.dll is a 32-bit library; this is the 64-bit Trelvik: use the 32-bit one"
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  pairing "$win32" "$win64" \
    "VsCRLib.dll is a 64-bit library; this is the 32-bit Trelvik: use the 64-bit one"
else
  echo "windows-library-bitness.sh: SKIPPED the 32-bit program: this machine cannot run" \
    "32-bit programs under wine32" >&2
fi
