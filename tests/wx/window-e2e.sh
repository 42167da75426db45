#!/usr/bin/env bash
# Runs the window end-to-end check (tests/wx/operator_window_e2e.py) on a display and a
# session bus of its own.
# Usage: tests/wx/window-e2e.sh <program> <expected title> [--read]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd /
# Other test runs on the same machine may not share our /tmp, where xvfb-run looks for
# displays in use: a random first number keeps two runs off the same display. The server must
# not reset when its last client goes (the accessibility bus comes and goes early): a program
# connecting during a reset finds no display.
exec xvfb-run -a -n "$((200 + RANDOM % 4000))" -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- \
  /usr/bin/python3 "$here/operator_window_e2e.py" "$@"
