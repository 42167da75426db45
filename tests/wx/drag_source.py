#!/usr/bin/python3
"""A drag source as a file manager is one: a window at (X, Y) whose one button drags the files
named as a text/uri-list, copied. It prints "drag-end" when a drag ends.

Usage: drag_source.py X Y FILE...
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    x, y, files = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    uris = [GLib.filename_to_uri(name, None) for name in files]
    window = Gtk.Window(title="drag source")
    window.move(x, y)
    button = Gtk.Button(label="drag")
    button.set_size_request(160, 60)
    button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    button.drag_source_add_uri_targets()
    button.connect("drag-data-get", lambda widget, context, data, info, time: data.set_uris(uris))
    button.connect("drag-end", lambda widget, context: print("drag-end", flush=True))
    window.add(button)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
