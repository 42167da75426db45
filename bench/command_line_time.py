#!/usr/bin/python3
"""`<program> -R <file>` against the simulated card reader, for two programs side by side (for
example a build before and after a change), each with the card-reader library beside it. They
run alternately, so both see the same machine load; the simulator's file locking and the
machine's other work make the wall time noisy, so the processor time of each run is printed too.
Usage: command_line_time.py <program A> <program B> [runs]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    programs = sys.argv[1:3]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    wall = {program: [] for program in programs}
    cpu = {program: [] for program in programs}
    with tempfile.TemporaryDirectory() as work:
        environment = dict(os.environ, TRELVIK_SIM_DIR=os.path.join(work, "sim-state"))
        environment.pop("DISPLAY", None)
        out = os.path.join(work, "read.bin")
        for program in programs:  # the simulator makes its memories at the first call
            subprocess.run([program, "-R", out], env=environment, check=True)
        for run in range(runs):
            for program in programs if run % 2 == 0 else reversed(programs):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                started = time.perf_counter()
                subprocess.run([program, "-R", out], env=environment, check=True)
                wall[program].append((time.perf_counter() - started) * 1000)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                cpu[program].append((after.ru_utime - before.ru_utime +
                                     after.ru_stime - before.ru_stime) * 1000)
    for program in programs:
        print("%s -R: wall median %.1f ms (min %.1f); processor time median %.2f ms (%d runs)" % (
            program, statistics.median(wall[program]), min(wall[program]),
            statistics.median(cpu[program]), runs))


if __name__ == "__main__":
    main()
