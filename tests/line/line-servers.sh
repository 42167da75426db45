#!/usr/bin/env bash
# The line tests' own database servers: a PostgreSQL and a MariaDB server run by an unprivileged
# user on loopback ports, with a database "trelvik" and an account "trelvik" on each that may
# make further databases (each test makes its own). No system service is used.
# Their data and sockets live in a temporary folder of their own (the user must reach it, which
# a build folder under a private home may not allow, and a socket's path has to be short); DIR
# holds servers.env (ports, passwords and that folder, for the tests).
# Usage: line-servers.sh start|stop|stop-postgresql|start-postgresql|restart-postgresql|
#                        stop-mariadb|start-mariadb DIR
set -euo pipefail
command="$1"
dir="$(realpath -m "$2")"
pg_bin=/usr/lib/postgresql/15/bin
user=trelvik-test

# As root (CI), the servers run as an account of their own: initdb refuses root.
as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    su -s /bin/sh "$user" -c "$1"
  else
    sh -c "$1"
  fi
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

pg_ctl() {
  as_user "$pg_bin/pg_ctl -D '$DATA/pg/data' -o '-p $PG_PORT -k $DATA/pg -c listen_addresses=127.0.0.1' -l '$DATA/pg/log' $*"
}

mariadb_user=()
if [ "$(id -u)" -eq 0 ]; then
  mariadb_user=(--user="$user")
fi

start_mariadb() {
  rm -f "$DATA/mariadb/sock"
  /usr/sbin/mariadbd --no-defaults "${mariadb_user[@]}" --datadir="$DATA/mariadb/data" \
    --socket="$DATA/mariadb/sock" --port="$MARIADB_PORT" --bind-address=127.0.0.1 \
    --pid-file="$DATA/mariadb/pid" --log-error="$DATA/mariadb/err" >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    [ -S "$DATA/mariadb/sock" ] && return 0
    sleep 0.1
  done
  echo "MariaDB did not start; its log:" >&2
  cat "$DATA/mariadb/err" >&2
  return 1
}

stop_mariadb() {
  [ -f "$DATA/mariadb/pid" ] || return 0
  kill "$(cat "$DATA/mariadb/pid")" 2>/dev/null || true
  for _ in $(seq 1 100); do
    [ -f "$DATA/mariadb/pid" ] || return 0
    sleep 0.1
  done
}

load() {
  source "$dir/servers.env"
}

case "$command" in
  start)
    if [ "$(id -u)" -eq 0 ] && ! id "$user" >/dev/null 2>&1; then
      useradd -M -s /bin/false "$user"
    fi
    # Servers an interrupted run left behind are stopped first.
    if [ -f "$dir/servers.env" ]; then
      "$0" stop "$dir"
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    DATA="$(mktemp -d "${TMPDIR:-/tmp}/trelvik-line.XXXXXX")"
    mkdir -p "$DATA/pg" "$DATA/mariadb"
    PG_PORT="$(free_port)"
    MARIADB_PORT="$(free_port)"
    PG_PASSWORD="pg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    MARIADB_PASSWORD="maria-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    cat >"$dir/servers.env" <<ENV
DATA=$DATA
PG_PORT=$PG_PORT
PG_PASSWORD=$PG_PASSWORD
MARIADB_PORT=$MARIADB_PORT
MARIADB_PASSWORD=$MARIADB_PASSWORD
ENV
    printf '%s\n' "$PG_PASSWORD" >"$DATA/pg/pwfile"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R "$user" "$DATA"
    fi
    as_user "$pg_bin/initdb -D '$DATA/pg/data' -U trelvik -A scram-sha-256 --pwfile='$DATA/pg/pwfile'" >/dev/null
    rm -f "$DATA/pg/pwfile"
    pg_ctl -w start >/dev/null
    PGPASSWORD="$PG_PASSWORD" "$pg_bin/psql" -q -h 127.0.0.1 -p "$PG_PORT" -U trelvik -d postgres \
      -c 'CREATE DATABASE trelvik' >/dev/null
    mariadb-install-db --no-defaults "${mariadb_user[@]}" --datadir="$DATA/mariadb/data" \
      --auth-root-authentication-method=normal >"$DATA/mariadb/install.log" 2>&1
    start_mariadb
    mariadb --no-defaults -S "$DATA/mariadb/sock" -u root -e "CREATE DATABASE trelvik;
      CREATE USER 'trelvik'@'127.0.0.1' IDENTIFIED BY '$MARIADB_PASSWORD';
      GRANT ALL ON *.* TO 'trelvik'@'127.0.0.1' WITH GRANT OPTION;"
    ;;
  stop)
    [ -f "$dir/servers.env" ] || exit 0
    load
    pg_ctl -m immediate stop >/dev/null 2>&1 || true
    stop_mariadb
    rm -rf "$DATA" "$dir"
    ;;
  stop-postgresql)
    load
    pg_ctl -m immediate stop >/dev/null
    ;;
  start-postgresql)
    load
    pg_ctl -w start >/dev/null
    ;;
  restart-postgresql)
    load
    pg_ctl -m fast -w restart >/dev/null
    ;;
  stop-mariadb)
    load
    stop_mariadb
    ;;
  start-mariadb)
    load
    start_mariadb
    ;;
  *)
    echo "line-servers.sh: unknown command $command" >&2
    exit 2
    ;;
esac
