#!/usr/bin/python3
"""production.csv read with Python's csv module, a standard CSV reader, after a record was cut
short at every byte (a power loss half-way through its write) and the program then appended one
more: the cut line stays one row of its own, and every record after it is whole.

Usage: cut_log_csv.py <program> <card-reader library>
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile


def rows_of(path):
    with open(path, newline="", encoding="utf-8") as log:
        return list(csv.reader(log))


def main():
    program, library = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="trelvik-cut-log-")
    try:
        folder = os.path.join(work, "program")
        os.mkdir(folder)
        shutil.copy(program, folder)
        shutil.copy(library, folder)
        run = [os.path.join(folder, os.path.basename(program)), "-R",
               os.path.join(work, 'image, "copy".bin')]
        environment = dict(os.environ, TRELVIK_SIM_DIR=os.path.join(work, "sim"))
        log = os.path.join(folder, "production.csv")

        def read_once():
            subprocess.run(run, env=environment, check=True, stdout=subprocess.DEVNULL)

        # A header and two records, the second (with a quoted file field) to be cut.
        read_once()
        read_once()
        with open(log, "rb") as f:
            text = f.read()
        first_end = text.index(b"\r\n", text.index(b"\r\n") + 2) + 2
        whole, record = text[:first_end], text[first_end:]
        assert b'"' in record, "the record to cut has a quoted field"
        failures = 0
        for at in range(1, len(record) - 1):
            with open(log, "wb") as f:
                f.write(whole + record[:at])
            read_once()
            rows = rows_of(log)
            # The columns up to duration_ms, then the controller's location.
            ok = (len(rows) == 4 and len(rows[0]) == 16 and len(rows[1]) == 16 and
                  rows[2][-1] == "(record cut short)" and len(rows[3]) == 16 and
                  rows[3][4] == "read" and rows[3][5].endswith('image, "copy".bin'))
            if not ok:
                failures += 1
                print(f"cut after {at} bytes: {rows}", file=sys.stderr)
        print(f"{len(record) - 2} cuts, {failures} logs a CSV reader misreads")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
