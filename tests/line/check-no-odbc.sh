#!/usr/bin/env bash
# Fails when a program links the ODBC driver manager: a station without a line must run as it
# always did, with no ODBC package installed; the line loads the driver manager when configured.
# Usage: tests/line/check-no-odbc.sh <program>...
set -uo pipefail
status=0
for program in "$@"; do
  if ! libraries="$(ldd "$program")"; then
    echo "$program: ldd failed" >&2
    status=1
    continue
  fi
  if found="$(grep -Ei 'odbc' <<<"$libraries")"; then
    echo "$program links ODBC:" >&2
    echo "$found" >&2
    status=1
  fi
  if ! strings -e L "$program" | grep -qx 'libodbc.so.2'; then
    # The name the line loads it by (wide text) must be in the program, or the check above
    # proves nothing.
    echo "$program does not name libodbc.so.2" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "No program links ODBC; each loads it by name."
exit "$status"
