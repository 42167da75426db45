#!/usr/bin/env bash
# Installs what is missing, builds wxMSW once (scripts/build-wxmsw.sh), then configures and
# builds one Windows flavour with mingw-w64 (the windows or windows32 preset): everything, or only
# the targets named. win64 (x86-64, the default) goes to build-windows/, win32 (x86) to
# build-windows32/; a Windows program loads only a card-reader library of its own bitness, so
# both are shipped. Test programs run under wine through scripts/wine-run.sh.
# Usage: scripts/build-windows.sh [win64|win32] [build-folder] [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/windows-flavour.sh"
build="${1:-$default_build}"
shift || true

# The posix thread model of the cross compiler (the win32 one has no std::thread in GCC 12);
# zlib for the window layer's toolkit; wine runs what is built.
packages=("$compiler_package" wine64 wine libz-mingw-w64-dev)
"$root/scripts/install-deps.sh" "${packages[@]}"

# wxMSW for the window, built once per flavour and then taken from the cache.
wx_prefix="$("$root/scripts/build-wxmsw.sh" "$flavour" | tail -n 1)"
cmake -S "$root" --preset "$preset" -B "$build" \
  -DwxWidgets_DIR="$wx_prefix/lib/cmake/wxWidgets" >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
