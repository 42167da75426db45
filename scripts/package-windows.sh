#!/usr/bin/env bash
# Makes the Windows packages with one CPack call: Trelvik-<version>-win64-program.zip, the NSIS
# installer Trelvik-<version>-win64.exe (the program only) and
# Trelvik-<version>-win64-simulator.zip (the simulated reader for trials). They land in
# <build-folder>/packages. Builds the Windows flavour first when needed.
# Usage: scripts/package-windows.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-windows}")"  # absolute: later steps change folder

# makensis builds the installer; 7-Zip lists what the packages hold.
"$root/scripts/install-deps.sh" nsis 7zip
"$root/scripts/build-windows.sh" "$build" trelvik VsCRLib zelbind

rm -rf "$build/packages"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"

# What each package must and must not hold.
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
program_zip="$build/packages/Trelvik-$version-win64-program.zip"
simulator_zip="$build/packages/Trelvik-$version-win64-simulator.zip"
installer="$build/packages/Trelvik-$version-win64.exe"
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
for entry in '^trelvik\.exe$' '^config\.ini$' '^README\.md$' '^32bitrelease/README\.txt$' \
  '^64bitrelease/README\.txt$'; do
  check "$program_zip" "$entry"
done
if listing "$program_zip" | grep -qiE 'VsCRLib|zelbind|KxUStor'; then
  echo "package-windows.sh: the program's zip holds the simulator or a driver tool" >&2
  exit 1
fi
for entry in '^trelvik\.exe$' '^config\.ini$' '^32bitrelease/README\.txt$'; do
  check "$installer" "$entry"
done
# The sample is the one the Linux package and the build folder get, property rows included.
7zz e -so "$program_zip" config.ini | cmp - "$root/resources/config.ini" ||
  { echo "package-windows.sh: the zip's config.ini is not resources/config.ini" >&2; exit 1; }
if listing "$installer" | grep -qiE 'VsCRLib|zelbind|KxUStor'; then
  echo "package-windows.sh: the installer holds the simulator or a driver tool" >&2
  exit 1
fi
for entry in '^VsCRLib\.dll$' '^32bitrelease/zelbind\.exe$' '^64bitrelease/zelbind\.exe$' \
  '^64bitrelease/KxUStor\.inf$'; do
  check "$simulator_zip" "$entry"
done
ls -l "$build/packages"
