# Shared helpers for private PostgreSQL clusters (sourced, not run).
# The server refuses to run as root, so as root every server command runs as
# the "postgres" system user, and the cluster lives where that user can reach.

PG_BIN=${PG_BIN:-}
if [ -z "$PG_BIN" ]; then
  for v in 17 16 15; do
    if [ -x "/usr/lib/postgresql/$v/bin/pg_ctl" ]; then PG_BIN=/usr/lib/postgresql/$v/bin; break; fi
  done
fi
[ -n "$PG_BIN" ] || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

pg_owner_chown() {
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$@"; fi
}

. "$(dirname "${BASH_SOURCE[0]}")/ports.sh"
pg_free_port() { free_port; }

# pg_create DATADIR SOCKETDIR SUPERUSER PASSWORD
pg_create() {
  local data=$1 sock=$2 user=$3 pass=$4 pwfile
  mkdir -p "$data" "$sock"
  pwfile=$(mktemp)
  printf '%s\n' "$pass" > "$pwfile"
  chmod 644 "$pwfile"
  pg_owner_chown "$data" "$sock"
  chmod 700 "$data"
  pg_as_owner "$PG_BIN/initdb" -D "$data" -U "$user" --pwfile="$pwfile" -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >/dev/null
  rm -f "$pwfile"
}

# pg_start DATADIR SOCKETDIR PORT LOGFILE [extra server options]
pg_start() {
  local data=$1 sock=$2 port=$3 log=$4
  shift 4
  touch "$log"
  pg_owner_chown "$log"
  pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 60 start \
    -o "-p $port -k $sock -c listen_addresses=127.0.0.1 $*" >/dev/null
}

# pg_start_any DATADIR SOCKETDIR LOGFILE PORT [extra server options]: starts
# the server on PORT (a free one when PORT is empty or taken) and prints the
# port it runs on. Another program may take the port between the probe and
# the server's bind, so up to five ports are tried; a start that failed for
# another reason is not tried again.
pg_start_any() {
  local data=$1 sock=$2 log=$3 port=$4
  shift 4
  for _ in 1 2 3 4 5; do
    if [ -z "$port" ] || port_taken "$port"; then
      port=$(pg_free_port)
    fi
    if pg_start "$data" "$sock" "$port" "$log" "$@"; then
      echo "$port"
      return 0
    fi
    port_taken "$port" || return 1
  done
  return 1
}

pg_stop() {
  local data=$1
  if [ -f "$data/postmaster.pid" ]; then
    pg_as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null || true
  fi
}
