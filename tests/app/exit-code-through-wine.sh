#!/usr/bin/env bash
# The program's exit code is the whole 32-bit identifier: a Windows batch file sees 41500 for
# "Not Support!", and the POSIX shell that runs wine sees it modulo 256 (28).
# Usage: exit-code-through-wine.sh <wine wrapper> <trelvik.exe> <VsCRLib.dll>
set -uo pipefail
wine_run="$1"
program="$2"
library="$3"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp "$program" "$library" "$folder/"
export TRELVIK_SIM_DIR="Z:$folder/sim-state"
cd "$folder"

"$wine_run" "$folder/trelvik.exe" -I x 2>/dev/null
status=$?
if [ "$status" -ne $((41500 % 256)) ]; then
  echo "the shell saw exit status $status, expected $((41500 % 256))" >&2
  exit 1
fi

# Each batch line is read when it runs, so %ERRORLEVEL% holds the program's code.
printf '@trelvik.exe -I x 2>nul\r\n@echo code=%%ERRORLEVEL%%\r\n' > check.bat
seen="$("$wine_run" cmd /c check.bat | tr -d '\r')"
if [ "$seen" != "code=41500" ]; then
  echo "the batch file saw '$seen', expected 'code=41500'" >&2
  exit 1
fi
echo "exit code 41500: cmd sees $seen, the shell sees $status"
