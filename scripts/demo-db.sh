#!/usr/bin/env bash
# Creates (once) and starts the embedded demo database: a private
# PostgreSQL cluster under the data folder, on a loopback port of its own,
# with the database "demo", its table public.documents and the same files
# as large objects in public.scans.
#   demo-db.sh start [SAMPLES_DIR]   (default SAMPLES_DIR: build/samples)
#   demo-db.sh stop
#   demo-db.sh env                   prints the PG* values of the demo logon
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/pg-cluster.sh"

data_home=${XDG_DATA_HOME:-$HOME/.local/share}
home="$data_home/Sorvanto/demo-db"
if [ "$(id -u)" -eq 0 ]; then
  # The server runs as "postgres", which cannot enter root's home folder.
  cluster=/var/lib/postgresql/sorvanto-demo-db
else
  cluster="$home/cluster"
fi

cmd=${1:-start}
samples=${2:-$here/../build/samples}

write_env() {
  cat > "$home/logon.env" <<ENV
PGHOST=127.0.0.1
PGPORT=$1
PGUSER=postgres
PGPASSWORD=$2
PGDATABASE=demo
ENV
  chmod 600 "$home/logon.env"
}

case "$cmd" in
start)
  mkdir -p "$home"
  chmod 700 "$home"
  if [ ! -f "$cluster/data/PG_VERSION" ]; then
    port=$(pg_free_port)
    password="demo-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    mkdir -p "$cluster"
    pg_owner_chown "$cluster"
    pg_create "$cluster/data" "$cluster/sock" postgres "$password"
    echo "$port" > "$home/port"
    write_env "$port" "$password"
    [ "$cluster" = "$home/cluster" ] || ln -sfn "$cluster" "$home/cluster"
  fi
  . "$home/logon.env"
  if ! pg_as_owner "$PG_BIN/pg_ctl" -D "$cluster/data" status >/dev/null 2>&1; then
    pg_start "$cluster/data" "$cluster/sock" "$PGPORT" "$cluster/server.log"
  fi
  export PGHOST PGPORT PGUSER PGPASSWORD
  if [ "$(PGDATABASE=postgres psql -X -At -c "select count(*) from pg_database where datname = 'demo'")" = "0" ]; then
    PGDATABASE=postgres psql -X -q -c "create database demo"
  fi
  PGDATABASE=demo bash "$here/load-demo.sh" "$samples"
  echo "Demo database running: server 127.0.0.1, port $PGPORT, user postgres, database demo"
  echo "Password: $PGPASSWORD   (kept in $home/logon.env)"
  ;;
stop)
  pg_stop "$cluster/data"
  ;;
env)
  cat "$home/logon.env"
  ;;
*)
  echo "usage: demo-db.sh start [SAMPLES_DIR] | stop | env" >&2
  exit 2
  ;;
esac
