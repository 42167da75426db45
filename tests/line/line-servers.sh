#!/usr/bin/env bash
# The line tests' own database servers: a PostgreSQL and a MariaDB server run by an unprivileged
# user out of one folder, on loopback ports, with a database "trelvik" and an account "trelvik"
# on each that may make further databases (each test makes its own). No system service is used and nothing is written outside the folder.
# Usage: line-servers.sh start|stop|restart-postgresql|stop-postgresql|start-postgresql DIR
# "start" writes DIR/servers.env (ports and passwords, for the tests) and DIR/running.
set -euo pipefail
command="$1"
# Absolute: the servers run from folders of their own.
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
  as_user "$pg_bin/pg_ctl -D '$dir/pg/data' -o '-p $PG_PORT -k $dir/pg -c listen_addresses=127.0.0.1' -l '$dir/pg/log' $*"
}

start_mariadb() {
  local mariadb_user=()
  if [ "$(id -u)" -eq 0 ]; then
    mariadb_user=(--user="$user")
  fi
  rm -f "$dir/mariadb/sock"
  /usr/sbin/mariadbd --no-defaults "${mariadb_user[@]}" --datadir="$dir/mariadb/data" \
    --socket="$dir/mariadb/sock" --port="$MARIADB_PORT" --bind-address=127.0.0.1 \
    --pid-file="$dir/mariadb/pid" --log-error="$dir/mariadb/err" >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    [ -S "$dir/mariadb/sock" ] && return 0
    sleep 0.1
  done
  echo "MariaDB did not start; its log:" >&2
  cat "$dir/mariadb/err" >&2
  return 1
}

case "$command" in
  start)
    if [ "$(id -u)" -eq 0 ] && ! id "$user" >/dev/null 2>&1; then
      useradd -M -s /bin/false "$user"
    fi
    # Servers an interrupted run left behind are stopped first: their folder is made anew.
    if [ -f "$dir/servers.env" ]; then
      "$0" stop "$dir"
    fi
    rm -rf "$dir"
    mkdir -p "$dir/pg" "$dir/mariadb"
    PG_PORT="$(free_port)"
    MARIADB_PORT="$(free_port)"
    PG_PASSWORD="pg-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    MARIADB_PASSWORD="maria-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
    printf '%s\n' "$PG_PASSWORD" >"$dir/pg/pwfile"
    if [ "$(id -u)" -eq 0 ]; then
      chown -R "$user" "$dir"
      # The folders above are not ours to open up: the user must reach its folder as they are.
      if ! su -s /bin/sh "$user" -c "test -w '$dir/pg'"; then
        echo "line-servers.sh: $user cannot reach $dir; make the folders above it searchable" >&2
        exit 1
      fi
    fi
    as_user "$pg_bin/initdb -D '$dir/pg/data' -U trelvik -A scram-sha-256 --pwfile='$dir/pg/pwfile'" >/dev/null
    rm -f "$dir/pg/pwfile"
    pg_ctl -w start >/dev/null
    PGPASSWORD="$PG_PASSWORD" "$pg_bin/psql" -q -h 127.0.0.1 -p "$PG_PORT" -U trelvik -d postgres \
      -c 'CREATE DATABASE trelvik' >/dev/null
    mariadb_user=()
    if [ "$(id -u)" -eq 0 ]; then
      mariadb_user=(--user="$user")
    fi
    mariadb-install-db --no-defaults "${mariadb_user[@]}" --datadir="$dir/mariadb/data" \
      --auth-root-authentication-method=normal >"$dir/mariadb/install.log" 2>&1
    start_mariadb
    mariadb --no-defaults -S "$dir/mariadb/sock" -u root -e "CREATE DATABASE trelvik;
      CREATE USER 'trelvik'@'127.0.0.1' IDENTIFIED BY '$MARIADB_PASSWORD';
      GRANT ALL ON *.* TO 'trelvik'@'127.0.0.1' WITH GRANT OPTION;"
    cat >"$dir/servers.env" <<ENV
PG_PORT=$PG_PORT
PG_PASSWORD=$PG_PASSWORD
MARIADB_PORT=$MARIADB_PORT
MARIADB_PASSWORD=$MARIADB_PASSWORD
ENV
    touch "$dir/running"
    ;;
  stop)
    [ -f "$dir/servers.env" ] || exit 0
    source "$dir/servers.env"
    pg_ctl -m immediate stop >/dev/null 2>&1 || true
    if [ -f "$dir/mariadb/pid" ]; then
      kill "$(cat "$dir/mariadb/pid")" 2>/dev/null || true
      for _ in $(seq 1 100); do
        [ -f "$dir/mariadb/pid" ] || break
        sleep 0.1
      done
    fi
    rm -rf "$dir"
    ;;
  stop-postgresql)
    source "$dir/servers.env"
    pg_ctl -m immediate stop >/dev/null
    ;;
  start-postgresql)
    source "$dir/servers.env"
    pg_ctl -w start >/dev/null
    ;;
  restart-postgresql)
    source "$dir/servers.env"
    pg_ctl -m fast -w restart >/dev/null
    ;;
  stop-mariadb)
    source "$dir/servers.env"
    kill "$(cat "$dir/mariadb/pid")"
    for _ in $(seq 1 100); do
      [ -f "$dir/mariadb/pid" ] || break
      sleep 0.1
    done
    ;;
  start-mariadb)
    source "$dir/servers.env"
    start_mariadb
    ;;
  *)
    echo "line-servers.sh: unknown command $command" >&2
    exit 2
    ;;
esac
