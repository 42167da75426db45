#!/usr/bin/env bash
# Soak run of the command line against the simulated card reader: cycles of -W (a new image each
# time) and -R, under a seeded random fault plan and a small latency on every call. After each
# step the controller must hold the last image written successfully, unless a step since then was
# reported as failed, and a successful read must save exactly what the controller holds: never a
# silent difference. Prints the counts; fails on any silent difference. Not part of CI: the
# program really waits (about a second for each reset).
# Usage: scripts/soak.sh [cycles, 200] [seed, 1] [build folder, build]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cycles="${1:-200}"
seed="${2:-1}"
build="${3:-$root/build}"

[ -x "$build/bin/trelvik" ] || "$root/scripts/build.sh" "$build" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$build/bin" "$work/bin"
export TRELVIK_SIM_DIR="$work/sim-state"
mkdir -p "$TRELVIK_SIM_DIR"

# The fault plan: calls are counted per entry point across the whole run, so each line picks one
# call of one entry point somewhere in the cycles. A cycle makes about 16 writes, 32 block reads,
# 1 erase, 1 reset, 8 opens and 12 status reads.
RANDOM="$seed"
plan() {
  local entry="$1" per_cycle="$2" count="$3"
  shift 3
  local effects=("$@")
  for _ in $(seq "$count"); do
    local call=$(((RANDOM * 32768 + RANDOM) % (cycles * per_cycle) + 1))
    echo "fault $entry call=$call ${effects[RANDOM % ${#effects[@]}]}"
  done
}
{
  echo "controller usb-stor flash=64K mode=2"
  echo "latency * ms=1"
  plan VSWriteFlash2 16 $((cycles / 4)) result=0 result=2 corrupt result=1 lose
  # No damaged reads: the read flow has nothing to check a block against, so a block damaged on
  # its way is saved as read (the write's read-back does catch it).
  plan VSReadFlash2 32 $((cycles / 4)) result=0 result=2
  plan VSEraseFlash2 1 $((cycles / 20)) result=0 result=1
  plan VSRst2FlashCode 1 $((cycles / 20)) result=0 result=2
  plan VSOpenKxUsbStor 8 $((cycles / 10)) result=0
  plan VSReadStatus 12 $((cycles / 20)) result=0
  plan VSPpStatus 6 $((cycles / 20)) result=0
} >"$TRELVIK_SIM_DIR/scenario.txt"

# A code image of its own for every cycle, with the signed record block at the end.
make_image() {
  python3 - "$1" "$2" <<'PY'
import random, sys
rng = random.Random(int(sys.argv[1]))
image = bytearray(rng.getrandbits(8) for _ in range(0x10000))
image[0xFF00:0xFF02] = b"\x55\xaa"
open(sys.argv[2], "wb").write(image)
PY
}

flash="$TRELVIK_SIM_DIR/c0-flash.bin"
expected=""  # the image the controller must hold; empty after a failure was reported
writes_ok=0 writes_failed=0 reads_ok=0 reads_failed=0 silent=0

silent_difference() {
  silent=$((silent + 1))
  echo "cycle $1: SILENT DIFFERENCE: $2" >&2
}

for cycle in $(seq "$cycles"); do
  image="$work/image-$cycle.bin"
  make_image "$((seed * 100000 + cycle))" "$image"
  status=0
  "$work/bin/trelvik" -W "$image" 2>"$work/stderr" || status=$?
  if [ "$status" -eq 0 ]; then
    writes_ok=$((writes_ok + 1))
    if cmp -s "$image" "$flash"; then
      expected="$image"
    else
      silent_difference "$cycle" "-W succeeded but the controller holds something else"
      expected=""
    fi
  else
    writes_failed=$((writes_failed + 1))
    expected=""
  fi

  out="$work/read-$cycle.bin"
  status=0
  "$work/bin/trelvik" -R "$out" 2>"$work/stderr" || status=$?
  if [ -n "$expected" ] && ! cmp -s "$expected" "$flash"; then
    silent_difference "$cycle" "a read changed the controller"
  fi
  if [ "$status" -eq 0 ]; then
    reads_ok=$((reads_ok + 1))
    if ! cmp -s "$out" "$flash"; then
      silent_difference "$cycle" "-R succeeded but saved something else than the controller holds"
    fi
  else
    reads_failed=$((reads_failed + 1))
    if [ -e "$out" ]; then
      silent_difference "$cycle" "-R failed but saved a file"
    fi
  fi
  rm -f "$image" "$out"
done

faults="$(grep -c 'fault=' "$TRELVIK_SIM_DIR/journal.log" || true)"
echo "soak: $cycles cycles, seed $seed, $faults faults injected"
echo "writes: $writes_ok succeeded, $writes_failed reported failed"
echo "reads: $reads_ok succeeded, $reads_failed reported failed"
echo "silent differences: $silent"
[ "$silent" -eq 0 ]
