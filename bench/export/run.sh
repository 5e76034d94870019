#!/usr/bin/env bash
# Runs the export benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
#   bench/export/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
runs=${2:-3}
bench=(
  "$build/bench/export/bench_export"
  "$build/bin/sorvanto"
  "$build/bench/export/bench_export_floor"
  "$runs"
)

if [ -n "${PGPORT:-}" ]; then
  exec "${bench[@]}"
fi

. "$here/../../scripts/lib/pg-cluster.sh"
root=$(mktemp -d /tmp/sv-pgbench-export.XXXXXX)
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
  "${bench[@]}"
