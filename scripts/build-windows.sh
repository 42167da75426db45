#!/usr/bin/env bash
# Installs what is missing, builds wxMSW once (scripts/build-wxmsw.sh), then configures and
# builds the Windows flavour with mingw-w64: everything, or only the targets named. Test programs
# run under wine through scripts/wine-run.sh.
# Usage: scripts/build-windows.sh [build-folder] [target...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
shift || true

# The posix thread model of the cross compiler (the win32 one has no std::thread in GCC 12);
# zlib for the window layer's toolkit; wine runs what is built.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix wine64 wine libz-mingw-w64-dev

# wxMSW for the window, built once and then taken from the cache.
wx_prefix="$("$root/scripts/build-wxmsw.sh" | tail -n 1)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DwxWidgets_DIR="$wx_prefix/lib/cmake/wxWidgets" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" \
  -DCMAKE_BUILD_TYPE=Release -DTRELVIK_WERROR=ON -DTRELVIK_BUILD_BENCH=OFF >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
