#!/usr/bin/python3
"""The shipped program in window mode, seen and driven from outside as a screen reader sees it.

Starts <program> (which loads the window module) against a fresh simulated card reader, finds
its window through the accessibility bus, checks that every control has a role and a name,
and then closes it with its close box; the program must exit with 0. With --read it first clicks
"Read", expects the box "Read Flash Code Succeed.", closes it and checks the device fields.

Run it inside `xvfb-run -a dbus-run-session -- ...` (window-e2e.sh beside it does).
With --shows TEXT a field must show TEXT right after the start (a default image's identifier), and
the device group must say that it shows the default image, not what the controller holds.
With --no-library the program runs from a folder without the card-reader library: the fatal
box comes, every control is disabled, and the window still closes with exit status 0.
With --detail (after --read) it opens the detail dialog with a real click on ">", checks that
every edit, combo and check box of both windows has a name, switches the sheet's pages with real
clicks, types an inquiry vendor with real keys, writes it with "Update", and after the window has
closed reads the controller with the program's own command line to find the vendor there.

Usage: operator_window_e2e.py <program> <expected title> [--read] [--variant1] [--shows TEXT]
                              [--no-library] [--detail]
"""
import ctypes
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_desktop import (TIMEOUT, click, close_result_box, desktop, fail,  # noqa: E402
                                result_box, running, showing, text_of, top_levels, wait_for,
                                walk, window_of)

import pyatspi  # noqa: E402


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def close_box(window):
    """Sends the window WM_DELETE_WINDOW, what a window manager sends for its close box."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the display to close the window")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def unnamed_controls(frame):
    """Edits, combos and check boxes that a screen reader could not name."""
    roles = ("text", "combo box", "check box")
    return [n.getRoleName() for n in walk(frame)
            if n.getRoleName() in roles and showing(n) and not (n.name or "").strip()]


def detail_walk(app, frame, title, state):
    """The detail dialog, opened and used with real input; returns the vendor typed."""
    toggle = next(n for n in walk(frame) if n.getRoleName() == "push button" and n.name == ">")
    click(toggle)
    detail = wait_for("the detail dialog", lambda: next(
        (f for f in top_levels(app) if f.name.startswith("Detail Config") and showing(f)), None))
    print("detail dialog: %r" % detail.name)
    for window in (frame, detail):
        unnamed = unnamed_controls(window)
        if unnamed:
            fail("controls without a name in %r: %s" % (window.name, unnamed))
    names = {n.name for n in walk(detail) if showing(n)}
    for wanted in ["MAX LUN", "Inquiry String Mode", "Vendor", "Product", "Revision",
                   "LUN0 CF", "LUN0 SD/MMC", "LUN0 String"]:
        if wanted not in names:
            fail("no control named %r in the detail dialog" % wanted)
    names = {n.name for n in walk(frame) if showing(n)}
    for wanted in ["Manufacturer", "Product", "Serial Number", "VID", "PID", "Download File"]:
        if wanted not in names:
            fail("no control named %r in the operator window" % wanted)
    print("every edit, combo and check box has a name")

    def tab(name):
        return next(n for n in walk(detail) if n.getRoleName() == "page tab" and n.name == name)

    def selected(node):
        return node.getState().contains(pyatspi.STATE_SELECTED)

    for name in ["Advanced Property", "LUN and Inquiry String"]:
        click(tab(name))
        wait_for("the page %r to show" % name, lambda: selected(tab(name)))
    print("pages switched with the pointer")

    vendor = next(n for n in walk(detail) if n.getRoleName() == "text" and n.name == "Vendor")
    hex_view = next(n for n in walk(detail) if n.getRoleName() == "text"
                    and n.name == "Binary Data")
    listing = text_of(hex_view)
    click(vendor)
    key("End", "shift+Home")
    type_text("E2E")
    wait_for("the vendor field to take the keys", lambda: text_of(vendor) == "E2E")
    wait_for("the listing to follow the vendor", lambda: text_of(hex_view) != listing)
    print("typed the vendor; the listing shows it")

    update = next(n for n in walk(frame) if n.getRoleName() == "push button"
                  and n.name == "Update")
    click(update)
    close_result_box(app, result_box(app, title, "Update Flash Code Succeed."))
    print("updated")
    return "E2E"


def main():
    if len(sys.argv) < 3:
        fail("usage: operator_window_e2e.py <program> <expected title> [--read]")
    program, title = sys.argv[1], sys.argv[2]
    do_read = "--read" in sys.argv[3:]
    name = os.path.basename(program)

    without_library = "--no-library" in sys.argv[3:]
    with_detail = "--detail" in sys.argv[3:]

    with desktop() as (environment, state):
        if without_library:
            # The program and its window module in a folder without the card-reader library.
            folder = os.path.join(state, "program")
            os.mkdir(folder)
            for file in [name, "libtrelvik-window.so"]:
                shutil.copy(os.path.join(os.path.dirname(program), file), folder)
            program = os.path.join(folder, os.path.basename(program))
        with running(program, environment) as window_program:
            app, frame = window_of(window_program, program, title)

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
            if "--shows" in sys.argv and not any("(default image, not read)" in g for g in groups):
                fail("the default image is not labelled as such: %s" % groups)
            print("window: %r, groups %s, buttons %s" % (frame.name, groups, sorted(buttons)))

            if without_library:
                box = wait_for("the fatal box", lambda: next(
                    (f for f in top_levels(app) if f.name != title and any(
                        (n.name or "").startswith("Load KX Lib Fail!") or
                        (text_of(n) or "").startswith("Load KX Lib Fail!") for n in walk(f))),
                    None))
                print("box: %r says \"Load KX Lib Fail!\"" % box.name)
                close_result_box(app, box)
                usable = [n.name or n.getRoleName() for n in walk(frame)
                          if n.getRoleName() in ("push button", "text") and showing(n)
                          and n.getState().contains(pyatspi.STATE_SENSITIVE)]
                if usable:
                    fail("controls still usable without the library: %s" % usable)
                print("every control is disabled")

            if do_read:
                click(next(n for n in nodes if n.getRoleName() == "push button"
                           and n.name == "Read"))
                box = result_box(app, title, "Read Flash Code Succeed.")
                print("box: %r says \"Read Flash Code Succeed.\"" % box.name)
                close_result_box(app, box)
                texts = wait_for("the device fields", lambda: (lambda t: t if "F7E1" in t
                                 else None)([text_of(n) for n in walk(frame)
                                             if n.getRoleName() == "text"]))
                for wanted in ["Vostrel", "Vostrel Card Reader", "VR2024000001", "F7E1", "0C31"]:
                    if wanted not in texts:
                        fail("no field shows %r; fields: %s" % (wanted, texts))
                print("device fields: %s" % texts[:5])
                if with_detail:
                    vendor = detail_walk(app, frame, title, state)

            # The window's close box, as a window manager reports a click on it; the program
            # then ends.
            pattern = "^" + "".join("\\" + c if c in "().[]*+?{}|^$\\" else c for c in title) + "$"
            windows = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                      str(window_program.pid), "--name", pattern],
                                     capture_output=True, text=True).stdout.split()
            if not windows:
                fail("no X window titled %r" % title)
            close_box(int(windows[0]))
            status = window_program.wait(timeout=TIMEOUT)
            errors = window_program.stderr.read().decode(errors="replace")
            if status != 0:
                fail("the program ended with %d: %s" % (status, errors))
            print("closed; exit status 0")
            if with_detail:
                image = os.path.join(state, "read-back.bin")
                read = subprocess.run([program, "-R", image], env=environment,
                                      capture_output=True)
                if read.returncode != 0:
                    fail("the read-back ended with %d: %s" % (read.returncode, read.stderr))
                with open(image, "rb") as data:
                    if (vendor + "     ").encode() not in data.read():
                        fail("the controller does not hold the vendor typed in the window")
                print("the controller holds the vendor typed in the window")


if __name__ == "__main__":
    main()
