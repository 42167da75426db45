#!/usr/bin/env bash
# The Windows program on a line under wine: wine's odbc32.dll hands the calls to the host's
# unixODBC and its drivers, so the Windows build reaches the same PostgreSQL and MariaDB servers
# the Linux tests start. Per engine: --line-init, two units with consecutive serials recorded as
# passed in the database, and a password in config.ini refused before anything is touched.
# Usage: line-through-wine.sh <wine wrapper> <trelvik.exe> <VsCRLib.dll> <servers folder>
set -uo pipefail
wine_run="$1"
program="$2"
library="$3"
servers="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
folder="$(mktemp -d)"
cleanup() {
  bash "$here/line-servers.sh" stop "$servers"
  rm -rf "$folder"
}
trap cleanup EXIT
bash "$here/line-servers.sh" start "$servers" || exit 1
source "$servers/servers.env"
cp "$program" "$library" "$folder/"
export TRELVIK_SIM_DIR="Z:$folder/sim-state"
cd "$folder"
status=0
fail() {
  echo "$1" >&2
  status=1
}

# The controller as it comes: the image every unit gets.
"$wine_run" "$folder/trelvik.exe" -R image.bin 2>/dev/null || fail "-R failed"

run_engine() {
  local name="$1" driver="$2" port="$3" password="$4" prefix="$5" query="$6"
  export TRELVIK_LINE_PASSWORD="$password"
  local database="Driver={$driver};Server=127.0.0.1;Port=$port;Database=trelvik;Uid=trelvik"
  printf '[Trelvik Production]\r\nSerial Prefix=%s\r\nSerial Digits=4\r\nNext Serial=1\r\n[Trelvik Line]\r\nDatabase=%s\r\nStation=wine\r\n' \
    "$prefix" "$database" >config.ini
  "$wine_run" "$folder/trelvik.exe" --line-init >/dev/null 2>init.err || fail "$name: --line-init: $(cat init.err)"
  for serial in "${prefix}0001" "${prefix}0002"; do
    got="$("$wine_run" "$folder/trelvik.exe" -P image.bin 2>unit.err | tr -d '\r')"
    [ "$got" = "$serial" ] || fail "$name: -P printed '$got', expected $serial: $(cat unit.err)"
  done
  passed="$($query "SELECT COUNT(*) FROM trelvik_serial WHERE state = 'passed' AND serial LIKE '${prefix}%'")"
  [ "$passed" = 2 ] || fail "$name: the database holds $passed passed serials of $prefix, expected 2"

  printf '[Trelvik Production]\r\nSerial Prefix=%s\r\nSerial Digits=4\r\nNext Serial=1\r\n[Trelvik Line]\r\nDatabase=%s;Pwd=%s\r\n' \
    "$prefix" "$database" "$password" >config.ini
  "$wine_run" "$folder/trelvik.exe" -P image.bin >refused.out 2>refused.err
  refused=$?
  [ "$refused" -eq $((43051 % 256)) ] || fail "$name: a password in config.ini gave status $refused"
  if grep -q -- "$password" refused.out refused.err; then
    fail "$name: the password was repeated in the program's output"
  fi
  echo "$name: two units through wine, the password refused"
}

pg_query() {
  PGPASSWORD="$PG_PASSWORD" psql -qtA -h 127.0.0.1 -p "$PG_PORT" -U trelvik -d trelvik -c "$1"
}
maria_query() {
  mariadb --no-defaults -N -h 127.0.0.1 -P "$MARIADB_PORT" -u trelvik -p"$MARIADB_PASSWORD" trelvik -e "$1"
}
run_engine PostgreSQL "PostgreSQL Unicode" "$PG_PORT" "$PG_PASSWORD" WP pg_query
run_engine MariaDB "MariaDB Unicode" "$MARIADB_PORT" "$MARIADB_PASSWORD" WM maria_query
exit "$status"
