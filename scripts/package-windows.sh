#!/usr/bin/env bash
# Makes the Windows packages of one flavour (win64 or win32) with one CPack call:
# Trelvik-<version>-<flavour>-program.zip, the NSIS installer Trelvik-<version>-<flavour>.exe
# (the program, with the simulated reader as a component left out unless chosen) and
# Trelvik-<version>-<flavour>-simulator.zip (the simulated reader for trials). They land in
# <build-folder>/packages. Brings what they hold up to date first (configuring the folder only when
# it has not been yet), then checks what each package holds.
# Usage: scripts/package-windows.sh [win64|win32] [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/windows-flavour.sh"
build="$(realpath -m "${1:-$default_build}")"  # absolute: later steps change folder

# makensis builds the installer; 7-Zip lists what the packages hold.
"$root/scripts/install-deps.sh" nsis 7zip
packed=(trelvik VsCRLib zelbind)
if [ -f "$build/CPackConfig.cmake" ]; then
  cmake --build "$build" --parallel "$(nproc)" "${packed[@]/#/--target=}"
else
  "$root/scripts/build-windows.sh" "$flavour" "$build" "${packed[@]}"
fi

rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"

# What each package must and must not hold.
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
program_zip="$build/packages/Trelvik-$version-$flavour-program.zip"
simulator_zip="$build/packages/Trelvik-$version-$flavour-simulator.zip"
installer="$build/packages/Trelvik-$version-$flavour.exe"
for file in "$program_zip" "$simulator_zip" "$installer"; do
  [ -s "$file" ] || { echo "package-windows.sh: $file was not made" >&2; exit 1; }
done
listing() { 7zz l -ba -slt "$1" | sed -n 's/^Path = //p'; }
check() {
  local zip="$1" want="$2" entry
  entry="$(listing "$zip" | grep -E "$want" || true)"
  if [ -z "$entry" ]; then
    echo "package-windows.sh: $(basename "$zip") lacks $want" >&2
    exit 1
  fi
}
for entry in '^trelvik\.exe$' '^config\.ini$' '^README\.md$' '^LICENSE\.txt$' \
  '^32bitrelease/README\.txt$' '^64bitrelease/README\.txt$'; do
  check "$program_zip" "$entry"
done
if listing "$program_zip" | grep -qiE 'VsCRLib|zelbind|KxUStor'; then
  echo "package-windows.sh: the program's zip holds the simulator or a driver tool" >&2
  exit 1
fi
# The installer holds both components; which of them lands is tested by installing it.
for entry in '^trelvik\.exe$' '^config\.ini$' '^LICENSE\.txt$' '^32bitrelease/README\.txt$' \
  '^VsCRLib\.dll$' '^64bitrelease/zelbind\.exe$'; do
  check "$installer" "$entry"
done
# The sample is the one the Linux package and the build folder get, property rows included.
7zz e -so "$program_zip" config.ini | cmp - "$root/resources/config.ini" ||
  { echo "package-windows.sh: the zip's config.ini is not resources/config.ini" >&2; exit 1; }
for entry in '^VsCRLib\.dll$' '^32bitrelease/zelbind\.exe$' '^64bitrelease/zelbind\.exe$' \
  '^64bitrelease/KxUStor\.inf$'; do
  check "$simulator_zip" "$entry"
done
# Whatever is packed runs on a Windows with nothing else installed.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
7zz x -o"$unpacked" "$program_zip" >/dev/null
7zz x -o"$unpacked/sim" "$simulator_zip" >/dev/null
"$root/tests/app/check-system-imports.sh" "$unpacked/trelvik.exe" "$unpacked/sim/VsCRLib.dll" \
  "$unpacked/sim/32bitrelease/zelbind.exe"
ls -l "$build/packages"
