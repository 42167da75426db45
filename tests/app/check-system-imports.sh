#!/usr/bin/env bash
# Fails when a Windows program or library imports a DLL that is not part of Windows itself (the
# C++ runtime, a thread library, zlib, a toolkit DLL): the programs must run from any folder of a
# machine with nothing else installed, as the zip unpacks them.
# Usage: tests/app/check-system-imports.sh <file.exe|file.dll>...
set -uo pipefail
objdump=x86_64-w64-mingw32-objdump
# The DLLs every Windows since 7 carries.
system='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|shlwapi|ole32|oleaut32|oleacc|uxtheme|version|winspool\.drv|cfgmgr32|setupapi|msvcrt|ws2_32|wsock32|rpcrt4|imm32|winmm|msimg32|dwmapi|usp10|uuid|gdiplus|bcrypt|crypt32|dbghelp|api-ms-win-[a-z0-9-]+)(\.dll)?$'
status=0
for file in "$@"; do
  if ! imports="$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')"; then
    echo "$file: $objdump failed" >&2
    status=1
    continue
  fi
  if [ -z "$imports" ]; then
    echo "$file: no imports found" >&2
    status=1
    continue
  fi
  while IFS= read -r dll; do
    if ! grep -qiE "$system" <<<"$dll"; then
      echo "$file imports $dll, which Windows does not carry" >&2
      status=1
    fi
  done <<<"$imports"
done
[ "$status" -eq 0 ] && echo "Every file imports only system DLLs."
exit "$status"
