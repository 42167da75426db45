#!/usr/bin/env bash
# Installs what is missing, then configures one build folder with the default preset
# (CMakePresets.json) and builds it.
# Usage: scripts/build.sh [build-folder, build] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

"$root/scripts/install-deps.sh"
cmake -S "$root" --preset default -B "$build" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
