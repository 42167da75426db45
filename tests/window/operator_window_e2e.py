#!/usr/bin/python3
"""The shipped program in window mode, seen and driven from outside as a screen reader sees it.

Starts <program> (which loads the window module) against a fresh simulated card reader, finds
its window through the accessibility bus, checks that every control has a role and a name,
and then closes it with Escape; the program must exit with 0. With --read it first clicks
"Read", expects the box "Read Flash Code Succeed.", closes it and checks the device fields.

Run it inside `xvfb-run -a dbus-run-session -- ...` (scripts/window-e2e.sh does).
With --shows TEXT a field must show TEXT right after the start (a default image's identifier).

Usage: operator_window_e2e.py <program> <expected title> [--read] [--variant1] [--shows TEXT]
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

TIMEOUT = 30.0


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def top_levels(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = extents.x + extents.width // 2
    y = extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def main():
    if len(sys.argv) < 3:
        fail("usage: operator_window_e2e.py <program> <expected title> [--read]")
    program, title = sys.argv[1], sys.argv[2]
    do_read = "--read" in sys.argv[3:]
    name = os.path.basename(program)

    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    # The program joins the accessibility bus when its toolkit starts, so the bus comes first.
    wait_for("the accessibility bus", lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0)
    environment = dict(os.environ, GTK_MODULES="gail:atk-bridge", NO_AT_BRIDGE="0")
    with tempfile.TemporaryDirectory() as state:
        environment["TRELVIK_SIM_DIR"] = os.path.join(state, "sim-state")
        window_program = subprocess.Popen([program], env=environment, stderr=subprocess.PIPE)
        try:
            app = wait_for(name + " on the accessibility bus", lambda: application(name) or (
                window_program.poll() is not None and fail(
                    "the program ended: " + window_program.stderr.read().decode())))
            frame = wait_for("the window titled " + title, lambda: next(
                (f for f in top_levels(app) if f.name == title), None))

            nodes = list(walk(frame))
            buttons = {n.name for n in nodes if n.getRoleName() == "push button" and showing(n)}
            for wanted in ["Read", "Update", "...", "Download", ">"]:
                if wanted not in buttons and not (wanted == ">" and "--variant1" in sys.argv):
                    fail("no button named %r; buttons: %s" % (wanted, sorted(buttons)))
            if "--variant1" in sys.argv and ">" in buttons:
                fail("tool variant 1 has no detail dialog, so no \">\" button")
            unnamed = [n.getRoleName() for n in nodes
                       if n.getRoleName() == "push button" and not n.name]
            if unnamed:
                fail("buttons without a name: %s" % unnamed)
            shown = [text_of(n) for n in nodes if n.getRoleName() == "text" and showing(n)]
            for flag, wanted in zip(sys.argv, sys.argv[1:]):
                if flag == "--shows" and wanted not in shown:
                    fail("no field shows %r right after the start; fields: %s" % (wanted, shown))
            groups = [n.name for n in nodes if n.getRoleName() == "panel" and n.name]
            print("window: %r, groups %s, buttons %s" % (frame.name, groups, sorted(buttons)))

            if do_read:
                read = next(n for n in nodes if n.getRoleName() == "push button"
                            and n.name == "Read")
                click(read)
                box = wait_for("the result box", lambda: next(
                    (f for f in top_levels(app) if f.name != title and any(
                        (n.name or "") == "Read Flash Code Succeed." or
                        (text_of(n) or "") == "Read Flash Code Succeed."
                        for n in walk(f))), None))
                print("box: %r says \"Read Flash Code Succeed.\"" % box.name)
                ok = next(n for n in walk(box) if n.getRoleName() == "push button"
                          and n.name.replace("_", "") == "OK")
                click(ok)
                texts = wait_for("the device fields", lambda: (lambda t: t if "F7E1" in t
                                 else None)([text_of(n) for n in walk(frame)
                                             if n.getRoleName() == "text"]))
                for wanted in ["Vostrel", "Vostrel Card Reader", "VR2024000001", "F7E1", "0C31"]:
                    if wanted not in texts:
                        fail("no field shows %r; fields: %s" % (wanted, texts))
                print("device fields: %s" % texts[:5])

            # Escape closes the window like its close box; the program then ends. The keys go to
            # the window under the mouse: a text field is a safe place for it.
            click(next(n for n in walk(frame) if n.getRoleName() == "text" and showing(n)))
            subprocess.run(["xdotool", "key", "Escape"], check=True)
            status = window_program.wait(timeout=TIMEOUT)
            errors = window_program.stderr.read().decode(errors="replace")
            if status != 0:
                fail("the program ended with %d: %s" % (status, errors))
            print("closed; exit status 0")
        finally:
            if window_program.poll() is None:
                window_program.kill()
            bus.terminate()


if __name__ == "__main__":
    main()
