#!/usr/bin/python3
"""Files dragged from another program onto the shipped program's windows, for real: a GTK drag
source (drag_source.py) and the pointer moved by the X server (xdotool), so the drop travels the
X drag-and-drop protocol as a file manager's does. Checked from outside, as a screen reader sees
the windows, and by what the simulated controller holds afterwards.

- One .bin file dropped on a field of the operator window's file group becomes the download file
  (the field is not typed into); Download then programs it.
- Two files dropped at once are refused with a box, and the download file stays.
- One .bin file dropped on the detail dialog's hex view becomes the device image.

Run it inside `xvfb-run -a dbus-run-session -- ...`.
Usage: file_drop_e2e.py <program> <expected title>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from accessible_desktop import (centre, click, close_result_box, desktop, fail,  # noqa: E402
                                named, result_box, running, showing, text_of, top_levels,
                                wait_for, walk, window_of)

import pyatspi  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "drag_source.py")


def drag(files, to):
    """Drags the files from a drag source window to the point `to` with the pointer."""
    source = subprocess.Popen(["/usr/bin/python3", SOURCE, "900", "800"] + files,
                              stdout=subprocess.PIPE, text=True)
    try:
        wait_for("the drag source", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^drag source$"],
            capture_output=True).returncode == 0)
        time.sleep(0.5)
        subprocess.run(["xdotool", "mousemove", "980", "830", "mousedown", "1"], check=True)
        # In steps, as a hand moves: the drag starts once the pointer has left the threshold.
        start_x, start_y = 980, 830
        for step in range(1, 21):
            x = start_x + (to[0] - start_x) * step // 20
            y = start_y + (to[1] - start_y) * step // 20
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
            time.sleep(0.05)
        time.sleep(0.5)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)
        line = source.stdout.readline().strip()
        if line != "drag-end":
            fail("the drag did not end: %r" % line)
    finally:
        source.terminate()
        source.wait()


def main():
    program, title = sys.argv[1], sys.argv[2]
    with desktop() as (environment, state):
        # The controller's own image, read by the command line, and the same with one code byte
        # changed: the file to drop.
        original = os.path.join(state, "read.bin")
        if subprocess.run([program, "-R", original], env=environment).returncode != 0:
            fail("the command line could not read the simulated controller")
        with open(original, "rb") as data:
            image = bytearray(data.read())
        image[200] ^= 0xFF
        dropped = os.path.join(state, "dropped image.bin")
        with open(dropped, "wb") as data:
            data.write(image)
        notes = os.path.join(state, "notes.txt")
        with open(notes, "w") as data:
            data.write("not an image\n")

        with running(program, environment) as window_program:
            app, frame = window_of(window_program, program, title)
            path = named(frame, "text", "Download File")
            # The file group's Manufacturer field lies below the device group's.
            file_manufacturer = named(frame, "text", "Manufacturer", 1)
            wait_for("the window to be ready", lambda: named(
                frame, "push button", "Read").getState().contains(pyatspi.STATE_SENSITIVE))

            drag([dropped], centre(file_manufacturer))
            wait_for("the dropped file to load", lambda: text_of(path) == dropped)
            wait_for("the file fields", lambda: text_of(file_manufacturer) == "Vostrel")
            print("dropped on a file field: %r loaded, the field shows %r" %
                  (text_of(path), text_of(file_manufacturer)))

            click(named(frame, "push button", "Download"))
            close_result_box(app, result_box(app, title, "Download Flash Code Succeed."))
            flash = os.path.join(state, "sim-state", "c0-flash.bin")
            with open(flash, "rb") as data:
                if data.read() != bytes(image):
                    fail("the controller does not hold the dropped file")
            print("Download programmed the dropped file")

            drag([original, notes], centre(path))
            box = result_box(app, title, "2 files were dropped. Drop one .bin file at a "
                             "time: nothing was loaded.")
            close_result_box(app, box)
            if text_of(path) != dropped:
                fail("two files dropped changed the download file to %r" % text_of(path))
            print("two files dropped: refused with a box, the download file stays")

            click(named(frame, "push button", ">"))
            detail = wait_for("the detail dialog", lambda: next(
                (f for f in top_levels(app) if f.name.startswith("Detail Config") and showing(f)),
                None))
            hex_view = named(detail, "text", "Binary Data")
            drag([original], centre(hex_view))
            device_vid = named(frame, "text", "VID", 0)
            wait_for("the device fields to show the dropped image",
                     lambda: text_of(device_vid) == "F7E1")
            groups = [n.name for n in walk(frame) if n.getRoleName() == "panel" and n.name]
            if not any("(loaded from a file, not read)" in g for g in groups):
                fail("the device group does not say the image came from a file: %s" % groups)
            print("dropped on the detail dialog: the device image is the file")


if __name__ == "__main__":
    main()
