#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when they are missing, and
# any further packages named as arguments (the Windows scripts name theirs).
# Safe to run again: it installs nothing when everything is there.
set -euo pipefail

# The fonts are named because the window tests' room and text depend on them: GTK's Sans and
# Monospace are DejaVu's, and so are the faces that wine's prefix falls back on for the
# Windows ones (Tahoma, Courier New), which it does not bring. twm is the window manager that the
# tests of the windows under one start on their display. The ODBC driver manager, its drivers and
# the two database servers are for the line's tests only: they start servers of their own, and the
# program loads the driver manager only when a line is configured.
packages=(
  g++ cmake ninja-build pkg-config
  libwxgtk3.2-dev libglib2.0-dev libgtk-3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fontconfig fonts-dejavu-core fonts-dejavu-extra
  clang libclang-rt-14-dev
  python3-pyatspi at-spi2-core dbus xdotool
  twm
  dpkg-dev file lintian man-db
  unixodbc unixodbc-dev odbc-postgresql odbc-mariadb postgresql mariadb-server
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
# Packages of the 32-bit architecture (wine32:i386 runs the 32-bit Windows programs) need it
# added to dpkg first.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
