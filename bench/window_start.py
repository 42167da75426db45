#!/usr/bin/python3
"""Start-up time and peak memory of the operator window against a minimal wx dialog.

Runs `window_first_paint trelvik` and `window_first_paint minimal` alternately, several times,
on the display this script runs on, each against a fresh simulated card reader, and prints the
medians and the ratios. The time runs from just before the program is started to the dialog's
first paint.
Usage: window_start.py <window_first_paint program> <folder of VsCRLib.so> [runs]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def measure(program, mode, environment):
    environment = dict(environment, TRELVIK_BENCH_START_NS=str(time.monotonic_ns()))
    output = subprocess.run([program, mode], env=environment, capture_output=True, text=True,
                            timeout=60)
    paint = re.search(r"first paint ([\d.]+) ms", output.stdout)
    peak = re.search(r"peak RSS ([\d.]+) MB", output.stdout)
    if not paint or not peak:
        sys.exit("%s %s measured nothing: %s %s" % (program, mode, output.stdout, output.stderr))
    return float(paint.group(1)), float(peak.group(1))


def main():
    program, library_folder = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    results = {"minimal": [], "trelvik": []}
    with tempfile.TemporaryDirectory() as state:
        environment = dict(os.environ, TRELVIK_BIN_DIR=library_folder,
                           TRELVIK_SIM_DIR=os.path.join(state, "sim-state"))
        for _ in range(runs):
            for mode in results:
                results[mode].append(measure(program, mode, environment))
    medians = {}
    for mode, samples in results.items():
        paints = [s[0] for s in samples]
        peaks = [s[1] for s in samples]
        medians[mode] = (statistics.median(paints), statistics.median(peaks))
        print("%-8s start to first paint: median %.0f ms (%.0f to %.0f); peak RSS median %.1f MB"
              % (mode, medians[mode][0], min(paints), max(paints), medians[mode][1]))
    print("operator window / minimal dialog: first paint %.2fx, peak RSS %.2fx" % (
        medians["trelvik"][0] / medians["minimal"][0], medians["trelvik"][1] / medians["minimal"][1]))


if __name__ == "__main__":
    main()
