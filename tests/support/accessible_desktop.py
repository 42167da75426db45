"""The program's windows seen and driven from outside, as a screen reader sees them: the
accessibility bus, a fresh simulated card reader, the program started on them, and the look-ups
and clicks the end-to-end checks share.

Run the checks inside `xvfb-run -a dbus-run-session -- ...`.
"""
import contextlib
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


@contextlib.contextmanager
def desktop():
    """Starts the accessibility bus and yields (environment, folder): programs started with the
    environment join the bus and use a fresh simulated card reader kept in the temporary folder."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    try:
        # A program joins the accessibility bus when its toolkit starts, so the bus comes first.
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0)
        environment = dict(os.environ, GTK_MODULES="gail:atk-bridge", NO_AT_BRIDGE="0")
        with tempfile.TemporaryDirectory() as folder:
            environment["TRELVIK_SIM_DIR"] = os.path.join(folder, "sim-state")
            yield environment, folder
    finally:
        bus.terminate()


@contextlib.contextmanager
def running(program, environment):
    """The program started in window mode; killed at the end unless it has ended by then."""
    process = subprocess.Popen([program], env=environment, stderr=subprocess.PIPE)
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()


def window_of(process, program, title):
    """The program's application on the accessibility bus and its top-level window titled
    `title`; fails as soon as the program ends."""
    name = os.path.basename(program)
    app = wait_for(name + " on the accessibility bus", lambda: application(name) or (
        process.poll() is not None and fail(
            "the program ended: " + process.stderr.read().decode())))
    frame = wait_for("the window titled " + title, lambda: next(
        (f for f in top_levels(app) if f.name == title), None))
    return app, frame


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


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def named(frame, role, name, index=0):
    """The shown control of this role and name (the `index`th of several)."""
    found = [n for n in walk(frame) if n.getRoleName() == role and n.name == name and showing(n)]
    if len(found) <= index:
        fail("no %s named %r (%d found)" % (role, name, len(found)))
    return found[index]


def centre(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def click(node):
    x, y = centre(node)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def result_box(app, title, text):
    return wait_for("the box \"%s\"" % text, lambda: next(
        (f for f in top_levels(app) if f.name != title and any(
            (n.name or "") == text or (text_of(n) or "") == text for n in walk(f))), None))


def close_result_box(app, box):
    count = len(top_levels(app))
    click(next(n for n in walk(box) if n.getRoleName() == "push button"
               and n.name.replace("_", "") == "OK"))
    wait_for("the box to go", lambda: len(top_levels(app)) < count or not showing(box))
