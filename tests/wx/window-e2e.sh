#!/usr/bin/env bash
# Runs the window end-to-end check (tests/wx/operator_window_e2e.py) on a display and a
# session bus of its own.
# Usage: tests/wx/window-e2e.sh <program> <expected title> [--read]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A display of its own (scripts/with-display.sh) and a session bus of its own.
exec "$here/../../scripts/with-display.sh" dbus-run-session -- \
  /usr/bin/python3 "$here/operator_window_e2e.py" "$@"
