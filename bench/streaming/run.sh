#!/usr/bin/env bash
# Runs the streaming benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:?path to bench_streaming}
rounds=${2:-5}

if [ -n "${PGPORT:-}" ]; then
  exec "$binary" "$rounds"
fi

. "$here/../../scripts/lib/pg-cluster.sh"
root=$(mktemp -d /tmp/sv-pgbench.XXXXXX)
chmod 755 "$root"
cleanup() {
  pg_stop "$root/data"
  rm -rf "$root"
}
trap cleanup EXIT
port=$(pg_free_port)
password="sv-bench-$RANDOM$RANDOM"
pg_create "$root/data" "$root/sock" postgres "$password"
pg_start "$root/data" "$root/sock" "$port" "$root/server.log"
PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGPASSWORD=$password PGDATABASE=postgres \
  "$binary" "$rounds"
