#!/usr/bin/env bash
# Runs one command on a virtual display of its own. Window tests run one process per test, and
# simulated input on a display shared by two tests can reach the wrong window.
# The display is 1280x1024 unless TRELVIK_TEST_SCREEN names another size (such as 1024x768x24):
# the window tests ask the display for the room they need and pass on smaller and larger ones.
# Usage: scripts/with-display.sh <program> [arguments...]
set -euo pipefail
# Xvfb's keyboard set-up misbehaves when started in a folder that is later deleted.
cd /
export NO_AT_BRIDGE="${NO_AT_BRIDGE:-1}"
# Other test runs on the same machine may not share our /tmp, where xvfb-run looks for
# displays in use: a random first number keeps two runs off the same display. The server must
# not reset when its last client goes (the accessibility bus comes and goes early): a program
# connecting during a reset finds no display.
exec xvfb-run -a -n "$((200 + RANDOM % 4000))" \
  -s "-screen 0 ${TRELVIK_TEST_SCREEN:-1280x1024x24} -noreset" "$@"
