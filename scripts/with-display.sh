#!/usr/bin/env bash
# Runs one command on a virtual display of its own. Window tests run one process per test, and
# simulated input on a display shared by two tests can reach the wrong window.
# Usage: scripts/with-display.sh <program> [arguments...]
set -euo pipefail
# Xvfb's keyboard set-up misbehaves when started in a folder that is later deleted.
cd /
export NO_AT_BRIDGE="${NO_AT_BRIDGE:-1}"
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
