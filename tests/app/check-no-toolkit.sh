#!/usr/bin/env bash
# Fails when a program links a window toolkit or a display library: the command line must start
# as fast as it always has and run on a machine without a display stack. The windows live in
# the window module, which only window mode loads.
# Usage: tests/app/check-no-toolkit.sh <program>...
set -uo pipefail
toolkit='lib(wx_|gtk|gdk|glib-|gobject-|gio-|pango|cairo|atk|X11|xcb|wayland)'
status=0
for program in "$@"; do
  if ! libraries="$(ldd "$program")"; then
    echo "$program: ldd failed" >&2
    status=1
    continue
  fi
  if found="$(grep -E "$toolkit" <<<"$libraries")"; then
    echo "$program links window libraries:" >&2
    echo "$found" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "No program links a window toolkit."
exit "$status"
