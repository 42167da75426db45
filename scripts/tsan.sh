#!/usr/bin/env bash
# Runs the worker-thread and message-protocol tests under ThreadSanitizer: the window's thread
# and the worker share the target object, the stop flag and the notify rule, and only a race
# detector sees a missing hand-over between them. Fails on any report.
# Usage: scripts/tsan.sh [build-folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-tsan}"

"$root/scripts/install-deps.sh"
cmake -S "$root" --preset tsan -B "$build" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target ui_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
(cd / && ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 \
  -R '^(WorkerProtocol|MainDialogModelTest|FuseBurnConfirmation)\.')
