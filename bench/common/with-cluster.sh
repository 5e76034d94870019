#!/usr/bin/env bash
# Runs a benchmark command with libpq's environment pointing at a private
# cluster that is made for the run and stopped afterwards; when PGPORT is set
# already, runs it against that server instead.
#   bench/common/with-cluster.sh NAME COMMAND [ARGS ...]
set -euo pipefail
name=${1:?benchmark name}
shift

if [ -n "${PGPORT:-}" ]; then
  exec "$@"
fi

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/pg-cluster.sh"
root=$(mktemp -d "/tmp/sv-pgbench-$name.XXXXXX")
chmod 755 "$root"
cleanup() {
  pg_stop "$root/data"
  rm -rf "$root"
}
trap cleanup EXIT
port=$(pg_free_port)
password="sv-bench-$RANDOM$RANDOM"
pg_create "$root/data" "$root/sock" postgres "$password"
# As the figures the targets come from: no waiting for the disk at commits,
# so the runs measure the programs, not the disk.
pg_start "$root/data" "$root/sock" "$port" "$root/server.log" -c fsync=off
PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGPASSWORD=$password PGDATABASE=postgres "$@"
