#!/usr/bin/env bash
# Creates (once) and starts the embedded demo database: a private
# PostgreSQL cluster on a loopback port of its own, with the database "demo",
# its table public.documents and the same files as large objects in
# public.scans.
#   demo-db.sh start [SAMPLES_DIR]   (default SAMPLES_DIR: build/samples)
#   demo-db.sh stop
#   demo-db.sh env                   prints the PG* values of the demo logon
# The cluster lives under the data folder, or at a fixed system path when run
# as root (SV_DEMO_CLUSTER names another folder). It keeps its logon values
# beside itself (logon.env, mode 0600), so that it is reached whichever data
# folder starts it; each start copies them into the data folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/pg-cluster.sh"

user_home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
data_home=${XDG_DATA_HOME:-$user_home/.local/share}
home="$data_home/Sorvanto/demo-db"
if [ -n "${SV_DEMO_CLUSTER:-}" ]; then
  cluster=$SV_DEMO_CLUSTER
elif [ "$(id -u)" -eq 0 ]; then
  # The server runs as "postgres", which cannot enter root's home folder.
  cluster=/var/lib/postgresql/sorvanto-demo-db
else
  cluster="$home/cluster"
fi
logon="$cluster/logon.env"

cmd=${1:-start}
samples=${2:-$here/../build/samples}

new_password() {
  echo "demo-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
}

# read_logon FILE: takes PGPORT and PGPASSWORD from a logon file, read as
# data and never run (the data folder's copy is sourced by other scripts, so
# only values of the form we write pass).
read_logon() {
  local key value port="" password=""
  [ -f "$1" ] || return 1
  while IFS='=' read -r key value; do
    case $key in
    PGPORT) port=$value ;;
    PGPASSWORD) password=$value ;;
    esac
  done <"$1"
  [[ $port =~ ^[0-9]{1,5}$ && $password =~ ^[A-Za-z0-9._-]+$ ]] || return 1
  PGPORT=$port
  PGPASSWORD=$password
}

print_logon() {
  printf 'PGHOST=127.0.0.1\nPGPORT=%s\nPGUSER=postgres\nPGPASSWORD=%s\nPGDATABASE=demo\n' "$PGPORT" "$PGPASSWORD"
}

# save_logon DIR: writes DIR/logon.env whole or not at all, mode 0600.
save_logon() {
  local tmp
  tmp=$(mktemp "$1/.logon.env.XXXXXX")
  print_logon >"$tmp"
  mv -f "$tmp" "$1/logon.env"
}

running() {
  pg_as_owner "$PG_BIN/pg_ctl" -D "$cluster/data" status >/dev/null 2>&1
}

case "$cmd" in
start)
  mkdir -p "$home"
  chmod 700 "$home"
  if [ ! -f "$cluster/data/PG_VERSION" ]; then
    PGPORT=$(pg_free_port)
    PGPASSWORD=$(new_password)
    mkdir -p "$cluster"
    pg_owner_chown "$cluster"
    pg_create "$cluster/data" "$cluster/sock" postgres "$PGPASSWORD"
    save_logon "$cluster"
  fi
  if [ "$cluster" != "$home/cluster" ] && { [ -L "$home/cluster" ] || [ ! -e "$home/cluster" ]; }; then
    ln -sfn "$cluster" "$home/cluster"
  fi
  # A cluster made before it kept its logon values beside itself takes them
  # from the data folder that made it.
  if ! read_logon "$logon" && ! read_logon "$home/logon.env"; then
    PGPORT=$(pg_free_port)
    PGPASSWORD=""
  fi
  if running; then
    PGPORT=$(sed -n 4p "$cluster/data/postmaster.pid")
  else
    if ! port=$(pg_start_any "$cluster/data" "$cluster/sock" "$cluster/server.log" "$PGPORT"); then
      echo "The demo database did not start; its log is $cluster/server.log" >&2
      exit 1
    fi
    if [ "$port" != "$PGPORT" ]; then
      echo "Port $PGPORT is taken by another program: the demo database moves to port $port."
      PGPORT=$port
    fi
  fi
  if [ -z "$PGPASSWORD" ] || ! PGPASSWORD=$PGPASSWORD PGPASSFILE=/dev/null \
    psql -X -At -h 127.0.0.1 -p "$PGPORT" -U postgres -d postgres -c "select 1" >/dev/null 2>&1; then
    echo "The logon values of the demo database are lost: it gets a new password."
    PGPASSWORD=$(new_password)
    # The owner's connections through the local socket are trusted.
    pg_as_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$cluster/sock" -p "$PGPORT" -U postgres -d postgres \
      -c "alter role postgres password '$PGPASSWORD'"
  fi
  save_logon "$cluster"
  save_logon "$home"
  export PGHOST=127.0.0.1 PGPORT PGUSER=postgres PGPASSWORD
  if [ "$(PGDATABASE=postgres psql -X -At -c "select count(*) from pg_database where datname = 'demo'")" = "0" ]; then
    PGDATABASE=postgres psql -X -q -c "create database demo"
  fi
  PGDATABASE=demo bash "$here/load-demo.sh" "$samples"
  echo "Demo database running: server 127.0.0.1, port $PGPORT, user postgres, database demo"
  echo "Password: $PGPASSWORD   (kept in $home/logon.env)"
  ;;
stop)
  if running; then
    pg_stop "$cluster/data"
    if running; then
      echo "The demo database in $cluster did not stop." >&2
      exit 1
    fi
    echo "Demo database stopped."
  else
    echo "The demo database is not running."
  fi
  ;;
env)
  if ! read_logon "$logon" && ! read_logon "$home/logon.env"; then
    echo "There is no demo database yet: run demo-db.sh start." >&2
    exit 1
  fi
  print_logon
  ;;
*)
  echo "usage: demo-db.sh start [SAMPLES_DIR] | stop | env" >&2
  exit 2
  ;;
esac
