#!/usr/bin/env bash
# Installs what is missing, then configures and builds one build folder.
# Usage: scripts/build.sh [build-folder] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELVIK_WERROR=ON "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
