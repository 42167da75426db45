#!/usr/bin/env bash
# Installs a Windows installer under wine the way a silent deployment does, and checks what it
# leaves: the program, the licence and the driver-tool folders in the folder chosen; no simulated
# library unless asked for; an Uninstall entry in the Start menu; and an uninstaller that takes
# it all away again. Then, in a 32-bit Windows of its own, the 64-bit installer must refuse to
# install anything, and the 32-bit one must install.
# Usage: tests/packaging/windows-installer.sh <installer.exe> <win64|win32> <scratch-folder>
set -euo pipefail
installer="$(realpath "$1")"
flavour="$2"
scratch="$(realpath -m "$3")"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
fail() { echo "windows-installer.sh: $*" >&2; exit 1; }

# Installers are 32-bit programs: the 32-bit loader runs them in either prefix.
install_into() {  # <prefix> <folder under C:\>
  WINEPREFIX="$1" /usr/lib/wine/wine "$installer" /S "/D=C:\\$2" </dev/null >/dev/null 2>&1
}

# ---- A 64-bit Windows (the only kind that runs both flavours) ------------------------------
export WINEPREFIX="$scratch/prefix64"
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
install_into "$WINEPREFIX" Trelvik || fail "the $flavour installer failed on 64-bit Windows"
wineserver -w
folder="$WINEPREFIX/drive_c/Trelvik"
for file in trelvik.exe config.ini LICENSE.txt README.md 32bitrelease/README.txt \
  64bitrelease/README.txt Uninstall.exe; do
  [ -f "$folder/$file" ] || fail "the installation lacks $file"
done
if [ -e "$folder/VsCRLib.dll" ] || [ -e "$folder/64bitrelease/zelbind.exe" ]; then
  fail "the simulated reader was installed without being chosen"
fi
shortcut="$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Uninstall.lnk' | head -n 1)"
[ -n "$shortcut" ] || fail "the Start menu has no Uninstall entry"
bits=64
[ "$flavour" = win32 ] && bits=32
case "$shortcut" in
  */Trelvik\ *\ \("$bits"-bit\)/Uninstall.lnk) ;;
  *) fail "Uninstall entry in the wrong place: $shortcut" ;;
esac
[ -n "$(find "$(dirname "$shortcut")" -iname 'Trelvik.lnk')" ] || fail "the Start menu has no Trelvik entry"

WINEPREFIX="$WINEPREFIX" /usr/lib/wine/wine "$folder/Uninstall.exe" /S '_?=C:\Trelvik' \
  </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
wineserver -w
[ ! -e "$folder/trelvik.exe" ] || fail "the uninstaller left trelvik.exe"
[ ! -e "$shortcut" ] || fail "the uninstaller left the Start menu entry"
wineserver -k >/dev/null 2>&1 || true

# ---- A 32-bit Windows ------------------------------------------------------------------------
export WINEPREFIX="$scratch/prefix32"
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  rm -rf "$WINEPREFIX"
  WINEARCH=win32 /usr/lib/wine/wine cmd /c exit </dev/null >/dev/null 2>&1
fi
status=0
install_into "$WINEPREFIX" Trelvik || status=$?
wineserver -w
if [ "$flavour" = win64 ]; then
  [ "$status" -ne 0 ] || fail "the 64-bit installer reported success on 32-bit Windows"
  [ ! -e "$WINEPREFIX/drive_c/Trelvik/trelvik.exe" ] ||
    fail "the 64-bit installer installed on 32-bit Windows"
else
  [ "$status" -eq 0 ] || fail "the 32-bit installer failed on 32-bit Windows ($status)"
  [ -f "$WINEPREFIX/drive_c/Trelvik/trelvik.exe" ] || fail "the 32-bit installation lacks trelvik.exe"
fi
wineserver -k >/dev/null 2>&1 || true
echo "The $flavour installer installs, uninstalls and keeps to its Windows."
