#!/usr/bin/env python3
"""Runs each GoogleTest program of a Windows build once, under wine, with all its cases, and keeps
each case's result and output for ctest to report under the case's own name.

Starting a Windows program under wine costs far more than the case it runs, and ctest runs every
case in a process of its own. So before ctest runs, each program runs here once; then the
emulator (wine-run.sh) answers a case that passed or was skipped from the kept result, and runs
any other case (failed, cut off by a crash, or never run) alone, exactly as without this step.
A case is therefore never reported as passed without having passed in a real run.

Usage: wine-batch.py <build-folder> <results-folder> [ctest selection options...]
The selection options are those handed to ctest (-L, -LE, -R, -E, --parallel N, ...); --parallel
also sets how many programs run at once here.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys
import time

# gtest's lines that end a case, as the default printer writes them.
CASE_START = re.compile(r"^\[ RUN      \] (\S+)")
CASE_END = re.compile(r"^\[ {7}OK \] (\S+)|^\[  FAILED  \] (\S+) \(|^\[  SKIPPED \] (\S+)")
SUMMARY = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran")
# A program that hangs is stopped; its cases then run alone.
PROGRAM_TIMEOUT_S = 900
# Cases that run alone, never in a batch. The gang station's window test passes alone, but in a
# batch after the other window tests the program crashes as that window closes, and wine's crash
# box then holds the batch until its time-out: a fault still to be found (issue 37's notes).
RUN_ALONE = ("GangWindowFixture.",)


def case_key(arguments):
    """The name a case's result is kept under: the emulator computes the same from its arguments."""
    return hashlib.sha1("".join(a + "\n" for a in arguments).encode()).hexdigest()


def selection(options):
    """ctest's selection options, without the ones that only change how tests run."""
    chosen, jobs, skip = [], 1, False
    for i, option in enumerate(options):
        if skip:
            skip = False
            continue
        if option in ("--parallel", "-j"):
            jobs = int(options[i + 1])
            skip = True
        elif option.startswith("-j") and option[2:].isdigit():
            jobs = int(option[2:])
        elif option.startswith("--repeat") or option.startswith("--timeout"):
            skip = "=" not in option
        else:
            chosen.append(option)
    return chosen, jobs


def programs(build, options):
    """The selected GoogleTest cases, grouped by the program run that can answer them all."""
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1", *options],
        cwd="/", check=True, capture_output=True, text=True).stdout
    groups = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        filters = [a for a in command if a.startswith("--gtest_filter=")]
        if len(command) < 3 or len(filters) != 1:
            continue  # not a discovered GoogleTest case: ctest runs it as it is
        if filters[0][len("--gtest_filter="):].startswith(RUN_ALONE):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = tuple(properties.get("ENVIRONMENT", []))
        folder = properties.get("WORKING_DIRECTORY", build)
        rest = tuple(a for a in command if a not in filters)
        group = groups.setdefault((rest, environment, folder), [])
        group.append((filters[0][len("--gtest_filter="):], command[1:]))
    return groups


def run_program(rest, environment, folder, cases, results, shard, shards):
    """Runs one shard of a program's cases and keeps the result of each case it finished."""
    env = dict(os.environ)
    env.pop("TRELVIK_WINE_RESULTS", None)
    for entry in environment:
        name, _, value = entry.partition("=")
        env[name] = value
    env["GTEST_TOTAL_SHARDS"] = str(shards)
    env["GTEST_SHARD_INDEX"] = str(shard)
    # Only the cases selected, where their names fit a command line (Windows allows 32767
    # characters); else all of them, of which only those selected are kept.
    command = list(rest)
    selected = ":".join(name for name, _ in cases)
    if len(selected) < 20000:
        command.append("--gtest_filter=" + selected)
    started = time.monotonic()
    try:
        run = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=PROGRAM_TIMEOUT_S)
        output, status = run.stdout, run.returncode
    except subprocess.TimeoutExpired as stopped:
        output, status = stopped.stdout or b"", None
    lines = output.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")

    finished = {}  # case -> (result, its output)
    current, block = None, []
    for line in lines:
        if current is None:
            start = CASE_START.match(line)
            if start:
                current, block = start.group(1), [line]
            continue
        block.append(line)
        end = CASE_END.match(line)
        if end and current in end.groups():
            result = "passed" if end.group(1) else "failed" if end.group(2) else "skipped"
            finished[current] = (result, "\n".join(block) + "\n")
            current = None
    # A program that ended badly without its summary (a crash at exit, a hang) vouches for none
    # of its cases.
    if status != 0 and not any(SUMMARY.match(line) for line in lines):
        finished = {}

    kept, mine = 0, 0
    for name, arguments in cases:
        if name not in finished:
            continue  # another shard's, or cut off: ctest runs it alone
        mine += 1
        result, text = finished.get(name, (None, ""))
        if result in ("passed", "skipped"):
            with open(os.path.join(results, case_key(arguments)), "w", encoding="utf-8") as f:
                f.write(text)
            kept += 1
    seconds = time.monotonic() - started
    alone = mine - kept
    return (f"{os.path.basename(rest[1])} {shard + 1}/{shards}: {mine} cases in {seconds:.1f} s"
            + (f", {alone} to run alone" if alone else "")
            + ("" if status == 0 else f", exit status {status}"))


def main():
    build, results = sys.argv[1], sys.argv[2]
    options, jobs = selection(sys.argv[3:])
    os.makedirs(results, exist_ok=True)
    groups = programs(build, options)
    # Each program in as many shards as run at once, so that a long program does not finish
    # alone at the end.
    jobs = max(jobs, 1)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        runs = [pool.submit(run_program, *key, cases, results, shard, jobs)
                for key, cases in groups.items() for shard in range(jobs)]
        for run in runs:
            print("wine batch:", run.result(), flush=True)


if __name__ == "__main__":
    main()
