#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder; then the worker and protocol tests under
# ThreadSanitizer. Then builds the shipped configuration (Release, no tests), where -O3-only
# warnings show up first, then the Linux packages, then the two Windows flavours under wine
# (scripts/test-windows.sh). Fails on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

run_suite() {
  local build="$1"
  # Windows tests need a display; each test process gets its own server.
  (cd / && xvfb-run -a ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300)
}

"$root/scripts/build.sh" "$root/build"
run_suite "$root/build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$root" && cmake --preset asan >/dev/null && cmake --build --preset asan --parallel "$jobs")
run_suite "$root/build-asan"

# The worker and the message protocol under ThreadSanitizer.
"$root/scripts/tsan.sh" "$root/build-tsan"

(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --parallel "$jobs")

# The packages: built, checked with lintian, installed, run as a normal user and removed.
"$root/scripts/test-package.sh" "$root/build-release"

# The Windows flavours: cross-built with mingw-w64, packaged, and their suites run under wine;
# then each program beside the other flavour's library.
"$root/scripts/test-windows.sh" win64 "$root/build-windows"
"$root/scripts/test-windows.sh" win32 "$root/build-windows32"
"$root/tests/packaging/windows-library-bitness.sh" "$root/build-windows" "$root/build-windows32"
