#!/usr/bin/env bash
# The test command. Runs these phases in order, each configuration configured and built once
# from its preset (CMakePresets.json), and fails on the first phase that fails:
#   asan     the whole Linux suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
#            benchmarks built (build-asan/)
#   tsan     the worker and protocol tests under ThreadSanitizer (build-tsan/)
#   release  the shipped configuration (Release, no tests: -O3-only warnings show up here first)
#            and its Linux packages: built, checked, installed, run and removed (build-release/)
#   win64    the 64-bit Windows flavour: cross-built, packaged and its suite run under wine
#   win32    the 32-bit flavour: cross-built, packaged and its command-line tests run under wine
#   bitness  each Windows program beside the other flavour's library
# The Linux suite runs once, under the sanitizers: every case also runs optimised, in the win64
# suite. The linux phase (the default build, build/, and its whole suite without sanitizers) is
# what --quick runs, for daily work; it also runs by name.
# Where the kernel runs 32-bit programs, the win32 phase runs the 32-bit command-line tests and
# both phases their NSIS installers (32-bit programs); TRELVIK_WINE32=1 runs the whole 32-bit
# suite. Elsewhere the builds, the packages and the checks of their files still run. Prints each phase's time as it ends and a
# table of them at the end.
# Usage: scripts/test.sh [--quick | phase...]   (--quick: the linux phase alone)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
all_phases=(linux asan tsan release win64 win32 bitness)
full_phases=(asan tsan release win64 win32 bitness)

# Configures and builds a preset's own folder.
build_preset() {
  (cd "$root" && cmake --preset "$1" >/dev/null && cmake --build --preset "$1" --parallel "$jobs")
}

# A preset's tests. Window tests start a display of their own; the rest share this one. Twice as
# many at once as there are processors: the window tests spend most of their time waiting for
# the display, and the suite then takes a quarter less time.
run_suite() {
  (cd "$root" && xvfb-run -a ctest --preset "$1" --parallel "$((2 * jobs))")
}

phase_linux() { build_preset default && run_suite default; }
phase_asan() { build_preset asan && run_suite asan; }
# The tsan build holds only the worker and protocol tests, which need no display.
phase_tsan() { build_preset tsan && (cd "$root" && ctest --preset tsan --parallel "$jobs"); }
phase_release() {
  build_preset release
  "$root/tests/packaging/linux-packages.sh" "$root/build-release"
}

# 32-bit Windows programs run under wine32 (a package of the i386 architecture, which
# install-deps.sh adds to dpkg first), which needs a kernel that runs 32-bit programs; some
# virtual machines' kernels refuse them outright ("Exec format error"). Asked once.
wine32=""
wine32_runs() {
  if [ -z "$wine32" ]; then
    wine32=no
    if "$root/scripts/install-deps.sh" wine32:i386 && /usr/lib/wine/wine --version >/dev/null 2>&1; then
      wine32=yes
    elif [ "${TRELVIK_WINE32:-0}" = 1 ]; then
      echo "test.sh: TRELVIK_WINE32=1, but this machine cannot run 32-bit programs" >&2
      return 2
    fi
  fi
  [ "$wine32" = yes ]
}

# The 64-bit flavour is built and tested whole. Of the 32-bit one, the full command builds and
# runs the command-line tests (labelled command_line), and TRELVIK_WINE32=1 the whole suite.
windows_flavour() {  # <win64|win32>
  source "$root/scripts/windows-flavour.sh" "$1"
  local build="$default_build" want=pei-x86-64 program runs=0 whole=yes
  [ "$flavour" = win64 ] || want=pei-i386
  wine32_runs || runs=$?
  [ "$runs" -le 1 ] || return "$runs"
  if [ "$flavour" = win32 ] && [ "${TRELVIK_WINE32:-0}" != 1 ]; then
    whole=no
  fi
  if [ "$whole" = yes ]; then
    "$root/scripts/build-windows.sh" "$flavour" "$build"
  else
    "$root/scripts/build-windows.sh" "$flavour" "$build" command_line_suite
  fi
  # The zips and the installer, checked for what they hold.
  "$root/scripts/package-windows.sh" "$flavour" "$build"
  # Every program of the flavour is of its word size.
  for program in "$build"/bin/*.exe "$build"/bin/*.dll; do
    if ! x86_64-w64-mingw32-objdump -f "$program" | grep -q "file format $want"; then
      echo "test.sh: $program is not $want" >&2
      return 1
    fi
  done

  if [ "$runs" -eq 0 ]; then
    "$root/tests/packaging/windows-installer.sh" \
      "$(ls "$build"/packages/Trelvik-*-"$flavour".exe)" "$flavour" "$build/installer-test"
  else
    echo "test.sh: SKIPPED the installer$([ "$flavour" = win32 ] && echo " and the 32-bit tests")" \
      "under wine32: this machine cannot run 32-bit programs. The $flavour build and packages" \
      "above were made and checked." >&2
    note="wine32 runs skipped"
    [ "$flavour" = win64 ] || return 0
  fi

  # Everything but the windows, in parallel and with no display: the command line never needs
  # one, and a message box then answers at once instead of waiting for a click.
  local selection=(--label-exclude window)
  if [ "$whole" = no ]; then
    selection=(--label-regex command_line)
    note="command-line tests; TRELVIK_WINE32=1 runs the whole suite"
  fi
  (unset DISPLAY WAYLAND_DISPLAY &&
    "$root/scripts/wine-run.sh" --ctest "$build" --parallel "$jobs" "${selection[@]}")
  [ "$whole" = yes ] || return 0
  # The windows, one test after another on one virtual display: all of wine's programs share one
  # server and its desktop, so two window tests at once could take each other's input.
  "$root/scripts/with-display.sh" "$root/scripts/wine-run.sh" --ctest "$build" --label-regex window
}

phase_win64() { windows_flavour win64; }
phase_win32() { windows_flavour win32; }
phase_bitness() {
  "$root/tests/packaging/windows-library-bitness.sh" "$root/build-windows" "$root/build-windows32"
}

phases=("$@")
if [ "${1:-}" = --quick ]; then
  phases=(linux)
elif [ $# -eq 0 ]; then
  phases=("${full_phases[@]}")
fi
for name in "${phases[@]}"; do
  if [[ " ${all_phases[*]} " != *" $name "* ]]; then
    echo "test.sh: no phase $name; the phases are ${all_phases[*]} (or --quick)" >&2
    exit 2
  fi
done

# Each finished phase as "name|result|seconds"; a phase that stops the script is added on exit.
results=()
current=""
started=0
begun=$(date +%s)
summary() {
  local status=$? row name result seconds ran=" "
  if [ -n "$current" ]; then
    results+=("$current|FAILED|$(($(date +%s) - started))")
    echo "== $current: FAILED after $(($(date +%s) - started)) s"
  fi
  echo "== Phase times"
  for row in "${results[@]}"; do
    IFS='|' read -r name result seconds <<<"$row"
    printf '%-8s %-32s %6d s\n' "$name" "$result" "$seconds"
    ran+="$name "
  done
  for name in "${phases[@]}"; do
    [[ "$ran" == *" $name "* ]] || printf '%-8s %s\n' "$name" "not run"
  done
  printf '%-8s %-32s %6d s\n' total "" "$(($(date +%s) - begun))"
  if [ -n "$current" ]; then
    echo "test.sh: phase $current failed"
  fi
  exit "$status"
}
trap summary EXIT

"$root/scripts/install-deps.sh"
for name in "${phases[@]}"; do
  current="$name"
  note=""
  started=$(date +%s)
  echo "== $name"
  "phase_$name"
  seconds=$(($(date +%s) - started))
  results+=("$name|passed${note:+, $note}|$seconds")
  echo "== $name: passed in $seconds s${note:+ ($note)}"
  current=""
done
