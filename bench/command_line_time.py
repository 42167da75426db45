#!/usr/bin/python3
"""Wall time of `<program> -R <file>` against the simulated card reader, for two programs side by
side (for example a build before and after a change), each given with the card-reader library
beside it. Runs them alternately so that both see the same machine load.
Usage: command_line_time.py <program A> <program B> [runs]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    programs = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    times = {program: [] for program in programs}
    with tempfile.TemporaryDirectory() as work:
        environment = dict(os.environ, TRELVIK_SIM_DIR=os.path.join(work, "sim-state"))
        environment.pop("DISPLAY", None)
        out = os.path.join(work, "read.bin")
        for program in programs:  # the simulator makes its memories at the first call
            subprocess.run([program, "-R", out], env=environment, check=True)
        for _ in range(runs):
            for program in programs:
                started = time.perf_counter()
                subprocess.run([program, "-R", out], env=environment, check=True)
                times[program].append((time.perf_counter() - started) * 1000)
    for program, samples in times.items():
        print("%s -R: median %.2f ms, mean %.2f ms, min %.2f ms (%d runs)" % (
            program, statistics.median(samples), statistics.mean(samples), min(samples), runs))


if __name__ == "__main__":
    main()
