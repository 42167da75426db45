#!/usr/bin/python3
"""Start-up time and peak memory of the operator window against a minimal wx dialog.

Each program is started in turn, several times, on the display this script runs on. The start
time runs from starting the program to its window being mapped and viewable, which X reports
right before the first paint; it is seen from outside with xdotool, the same way for both, so
neither program carries measuring code. The peak memory (VmHWM) is read once the window has
been up for half a second. Prints the medians and the ratios.
Usage: window_start.py <trelvik program> <minimal dialog program> [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def visible(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True)
    return found.returncode == 0 and found.stdout.strip() != b""


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(program, title, environment):
    started = time.monotonic()
    process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while not visible(title):
            if process.poll() is not None:
                sys.exit("%s ended before its window showed" % program)
            if time.monotonic() - started > 30:
                sys.exit("%s showed no window" % program)
        shown = time.monotonic() - started
        time.sleep(0.5)
        return shown * 1000, peak_kib(process.pid) / 1024
    finally:
        process.kill()
        process.wait()


def main():
    trelvik, minimal = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    with tempfile.TemporaryDirectory() as state:
        environment = dict(os.environ, TRELVIK_SIM_DIR=os.path.join(state, "sim-state"))
        results = {"trelvik": [], "minimal": []}
        for _ in range(runs):
            results["minimal"].append(measure(minimal, "Minimal wx dialog", environment))
            results["trelvik"].append(
                measure(trelvik, "KelvarFF 2.04 (Vostrel USB Card Reader)", environment))
    medians = {}
    for name, samples in results.items():
        start = statistics.median(s[0] for s in samples)
        peak = statistics.median(s[1] for s in samples)
        medians[name] = (start, peak)
        print("%-8s start to window shown: median %.0f ms (%.0f to %.0f); peak RSS median %.1f MB"
              % (name, start, min(s[0] for s in samples), max(s[0] for s in samples), peak))
    print("trelvik / minimal: start %.2fx, peak RSS %.2fx" % (
        medians["trelvik"][0] / medians["minimal"][0], medians["trelvik"][1] / medians["minimal"][1]))


if __name__ == "__main__":
    main()
