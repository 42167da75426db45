#!/usr/bin/env bash
# Makes the packages of a built Release folder (cpack: the .deb files and the .tar.gz), checks
# them with lintian (no errors), installs them as a fresh machine would (apt-get install
# ./trelvik*.deb), runs the installed trelvik -R against the installed simulator as an
# unprivileged user, checks that the bytes read are the simulator's flash and that `man trelvik`
# shows the page, and removes the packages again. Needs root (or sudo) for apt-get; leaves
# nothing installed. scripts/test.sh runs it on build-release, the release preset's folder.
# Usage: tests/packaging/linux-packages.sh <release-build-folder>
set -euo pipefail
build="$(realpath "${1:?name the release build folder}")"  # absolute: later steps change folder

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

sudo_cmd=()
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # The program must work for a normal user, who cannot write the installed program folder.
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
else
  sudo_cmd=(sudo)
fi
apt=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q)

for package in trelvik trelvik-sim; do
  if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ]; then
    fail "$package is installed on this machine already; this test installs and removes it"
  fi
done

[ -x "$build/bin/trelvik" ] || fail "$build holds no built program"
packages="$build/packages"
rm -rf "$packages"
(cd "$build" && cpack -G "DEB;TGZ")
main_deb="$(ls "$packages"/trelvik_*.deb)"
sim_deb="$(ls "$packages"/trelvik-sim_*.deb)"
archive="$(ls "$packages"/trelvik-*.tar.gz)"
version="$(dpkg-deb -f "$main_deb" Version)"

echo "== Package contents and dependencies"
for deb in "$main_deb" "$sim_deb"; do
  echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
done
folder="$(dpkg-deb -c "$main_deb" | awk '$6 ~ /\/trelvik$/ && $1 ~ /^-/ {print $6}' | sed 's|^\.||; s|/trelvik$||')"
[ -n "$folder" ] || fail "no program in the main package"
echo "program folder: $folder"

# The archive holds the same program folder as the package.
deb_files="$(dpkg-deb -c "$main_deb" | awk '{print $6}' | sed -n "s|^\.$folder/||p" | grep -v '^$' | LC_ALL=C sort)"
tar_files="$(tar tzf "$archive" | sed 's|^[^/]*/||' | grep -v '^$' | LC_ALL=C sort)"
[ "$deb_files" = "$tar_files" ] || fail "the archive holds
$tar_files
but the package's program folder
$deb_files"

echo "== lintian"
lintian_status=0
lintian --display-info --fail-on error "$main_deb" "$sim_deb" || lintian_status=$?
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "== Install"
area="$(mktemp -d)"
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    "${apt[@]}" purge trelvik-sim trelvik >/dev/null 2>&1 || true
  fi
  rm -rf "$area"
}
trap cleanup EXIT
chmod 755 "$area"
# apt reads local packages as its own unprivileged user.
cp "$main_deb" "$sim_deb" "$area/"
installed=1
(cd "$area" && "${apt[@]}" install "./$(basename "$main_deb")" "./$(basename "$sim_deb")")
[ -x "$folder/trelvik" ] && [ -f "$folder/VsCRLib.so" ] || fail "the program folder is incomplete"
[ "$(command -v trelvik)" = /usr/bin/trelvik ] || fail "trelvik is not on the PATH"
# The desktop menu shows the entry with the icon it names, from the hicolor theme.
icon_name="$(sed -n 's/^Icon=//p' /usr/share/applications/*trelvik*.desktop)"
for size in 16 32 48 256; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png"
  [ -f "$icon" ] && file "$icon" | grep -q "${size} x ${size}" ||
    fail "no ${size}x${size} icon named $icon_name"
done

echo "== trelvik -R as an unprivileged user"
mkdir "$area/home" "$area/sim" "$area/out"
if [ ${#as_user[@]} -gt 0 ]; then
  chown nobody "$area/home" "$area/sim" "$area/out"
fi
status=0
env -i PATH=/usr/bin:/bin HOME="$area/home" TRELVIK_SIM_DIR="$area/sim" \
  "${as_user[@]}" trelvik -R "$area/out/x.bin" || status=$?
[ "$status" -eq 0 ] || fail "trelvik -R ended with status $status"
cmp "$area/out/x.bin" "$area/sim/c0-flash.bin" || fail "the bytes read differ from the flash"
echo "read $(stat -c %s "$area/out/x.bin") bytes, equal to the simulator's flash"
[ -f "$area/home/.config/trelvik/config.ini" ] || fail "no config.ini in the user's folder"
[ ! -e "$folder/Trelvik.log" ] || fail "a log was written into the program folder"

echo "== man trelvik"
page="$(MANWIDTH=80 man trelvik 2>"$area/man-errors")" || fail "man trelvik failed: $(cat "$area/man-errors")"
for heading in SYNOPSIS OPTIONS "EXIT STATUS" FILES ENVIRONMENT; do
  grep -q "^$heading" <<<"$page" || fail "the manual page has no $heading"
done
grep -q "41743 *15 *Get Download Mode Fail" <<<"$page" || fail "the exit status table is not rendered"
# Straight from the installed file: a formatted copy that man may keep would hide the warnings.
warnings="$(MANWIDTH=80 man --warnings -l "$(man -w trelvik)" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
head -n 5 <<<"$page"

echo "== Remove"
installed=0
removal="$("${apt[@]}" purge trelvik-sim trelvik 2>&1)" || fail "apt-get purge failed: $removal"
if grep -qi "warning\|error" <<<"$removal"; then
  fail "the removal reported problems: $removal"
fi
for package in trelvik trelvik-sim; do
  if [[ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" == *" installed" ]]; then
    fail "$package is still installed"
  fi
done
[ ! -e "$folder" ] && [ ! -e /usr/bin/trelvik ] || fail "files are left behind after the removal"
echo "package test: built, checked, installed, run, documented and removed $version"
