#!/usr/bin/env bash
# Builds wxWidgets for Windows (wxMSW: static, mingw-w64 with the posix thread model) for one
# flavour, win64 (x86-64, the default) or win32 (x86), from Debian's own wxwidgets3.2 source
# package, the same version as the Linux toolkit, and installs it under ~/.cache/trelvik/. The
# folder's name carries the version, the compiler and the options, so a change to any of them
# builds anew and an existing build is reused as it is.
# Prints the install folder (a CMake package prefix) as its last line.
# Usage: scripts/build-wxmsw.sh [win64|win32]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
cache="${TRELVIK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/trelvik}"
source "$root/scripts/windows-flavour.sh"
if [ $# -ne 0 ]; then
  echo "build-wxmsw.sh: the flavour is win64 or win32, not $1" >&2
  exit 2
fi

"$root/scripts/install-deps.sh" "$compiler_package" libz-mingw-w64-dev >&2

# The Debian tarball lacks the bundled image and XML libraries: the images come as BMP and ICO
# from the program's resource file instead. Only the libraries the program links are built
# (base, core and propgrid): the help, HTML and network parts go with the libraries that need
# them, in the pairs that wx/chkconf.h requires. Optimised for size: it builds in two thirds of
# the time of -O3, and nothing in the windows is limited by the toolkit's speed.
options=(
  -DwxBUILD_SHARED=OFF -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF -DwxBUILD_DEMOS=OFF
  -DwxUSE_LIBPNG=OFF -DwxUSE_LIBJPEG=OFF -DwxUSE_LIBTIFF=OFF -DwxUSE_ARTPROVIDER_TANGO=OFF
  -DwxUSE_SVG=OFF -DwxUSE_NANOSVG=OFF -DwxUSE_WEBVIEW=OFF -DwxUSE_STC=OFF -DwxUSE_RICHTEXT=OFF
  -DwxUSE_MEDIACTRL=OFF -DwxUSE_RIBBON=OFF -DwxUSE_OPENGL=OFF -DwxUSE_ZLIB=sys
  -DwxUSE_LIBLZMA=OFF -DwxUSE_EXPAT=OFF -DwxUSE_XML=OFF -DwxUSE_XRC=OFF
  -DwxUSE_AUI=OFF -DwxUSE_DEBUGREPORT=OFF -DwxUSE_HTML=OFF -DwxUSE_WXHTML_HELP=OFF
  -DwxUSE_SOCKETS=OFF -DwxUSE_PROTOCOL=OFF -DwxUSE_PROTOCOL_FTP=OFF -DwxUSE_PROTOCOL_HTTP=OFF
  -DwxUSE_URL=OFF -DwxUSE_FS_INET=OFF
  -DCMAKE_BUILD_TYPE=MinSizeRel
)
toolchain="$root/cmake/mingw-w64-${triplet%%-*}.cmake"

version="$(dpkg-query -W -f='${source:Version}' libwxgtk3.2-dev 2>/dev/null || true)"
if [ -z "$version" ]; then
  # No Linux toolkit to match: whatever the archive offers.
  version="$(apt-cache showsrc wxwidgets3.2 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)"
fi
if [ -z "$version" ]; then
  echo "build-wxmsw.sh: cannot tell which wxwidgets3.2 version to build" >&2
  exit 1
fi
compiler="$("$triplet-g++-posix" --version | head -n 1) $("$triplet-g++-posix" -dumpfullversion)"
key="$(printf '%s\n' "$compiler" "${options[@]}" | sha256sum | cut -c1-12)"
prefix="$cache/wxmsw-${version//[^A-Za-z0-9.+-]/_}-$key"

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

echo "Building wxMSW $version into $prefix (once; about 2.5 minutes on 2 cores)" >&2
start=$(date +%s)
work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# The source package needs a deb-src entry beside the deb entry of the same archive.
if ! (cd "$work" && apt-get source --download-only "wxwidgets3.2=$version" >&2 2>/dev/null); then
  sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ] && ! grep -q '^Types:.*deb-src' "$sources"; then
    echo "Adding deb-src to $sources" >&2
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
      sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
    "${sudo_cmd[@]}" apt-get update -qq >&2
  fi
  (cd "$work" && apt-get source --download-only "wxwidgets3.2=$version" >&2)
fi
(cd "$work" && dpkg-source --no-check -x ./*.dsc source >&2)

cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
cmake --build "$work/build" --parallel "$jobs" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
echo "wxMSW build: $(($(date +%s) - start)) s" >&2
echo "$prefix"
