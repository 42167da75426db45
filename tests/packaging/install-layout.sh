#!/usr/bin/env bash
# Installs a build tree into a staging folder and checks the program folder: exactly the program,
# the sample config.ini and the empty driver-tool folders (plus the window module when the tree
# builds one), nothing outside it; the simulator component adds the library and the driver tool.
# Then the folder, simulator added, reads the simulated controller.
# Usage: install-layout.sh <build-folder>
set -euo pipefail
build="$1"
area="$(mktemp -d)"
trap 'rm -rf "$area"' EXIT
prefix=/opt/trelvik

listing() {
  (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \) | LC_ALL=C sort)
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$area/main" cmake --install "$build" --prefix "$prefix" >/dev/null
expected="opt/
opt/trelvik/
opt/trelvik/32bitrelease/
opt/trelvik/64bitrelease/
opt/trelvik/config.ini
opt/trelvik/trelvik"
if [ -e "$build/bin/libtrelvik-window.so" ]; then
  expected="$expected
opt/trelvik/libtrelvik-window.so"
fi
expected="$(LC_ALL=C sort <<<"$expected")"
actual="$(listing "$area/main")"
[ "$actual" = "$expected" ] || fail "the default installation holds
$actual
instead of
$expected"

DESTDIR="$area/sim" cmake --install "$build" --prefix "$prefix" --component trelvik-sim >/dev/null
expected="opt/
opt/trelvik/
opt/trelvik/32bitrelease/
opt/trelvik/32bitrelease/KxUStor.inf
opt/trelvik/32bitrelease/zelbind
opt/trelvik/64bitrelease/
opt/trelvik/64bitrelease/KxUStor.inf
opt/trelvik/64bitrelease/zelbind
opt/trelvik/VsCRLib.so"
actual="$(listing "$area/sim")"
[ "$actual" = "$expected" ] || fail "the simulator component holds
$actual
instead of
$expected"

# The installed folder is self-contained: the program finds the library beside it, and keeps
# its files beside itself in a folder it may write. A home of its own, so that a fault that sends
# them to the user's folders shows here and touches no real home.
cp -a "$area/sim/opt/trelvik/." "$area/main/opt/trelvik/"
status=0
env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME="$area/home" TRELVIK_SIM_DIR="$area/state" \
  "$area/main/opt/trelvik/trelvik" -R "$area/out.bin" || status=$?
[ "$status" -eq 0 ] || fail "the installed program's read ended with status $status"
cmp -s "$area/out.bin" "$area/state/c0-flash.bin" || fail "the bytes read differ from the flash"
[ -f "$area/main/opt/trelvik/Trelvik.log" ] || fail "the log is not beside the installed program"
[ ! -e "$area/home" ] || fail "files went to the user's folders from a folder that can be written"
echo "install layout: program folder, simulator component and a read from the installed folder"
