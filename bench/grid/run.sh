#!/usr/bin/env bash
# Runs the grid benchmark. Without PGPORT it uses a private cluster kept in
# SV_BENCH_GRID_CLUSTER (default /var/tmp/sorvanto-bench-grid), so the 10 GiB
# table is made only once; the server is stopped again afterwards.
#   run.sh BINARY [rows]     run (BINARY: build/bench/grid/bench_grid)
#   run.sh --drop            remove the private cluster and its table
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/pg-cluster.sh"
root=${SV_BENCH_GRID_CLUSTER:-/var/tmp/sorvanto-bench-grid}

if [ "${1:-}" = "--drop" ]; then
  pg_stop "$root/data"
  rm -rf "$root"
  exit 0
fi
binary=${1:?path to bench_grid}
shift

if [ -n "${PGPORT:-}" ]; then
  exec "$binary" "$@"
fi

if [ ! -f "$root/data/PG_VERSION" ]; then
  mkdir -p "$root"
  chmod 755 "$root"
  pg_owner_chown "$root"
  pg_create "$root/data" "$root/sock" postgres "sv-bench-grid"
fi
port=$(pg_free_port)
pg_start "$root/data" "$root/sock" "$port" "$root/server.log"
trap 'pg_stop "$root/data"' EXIT
PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGPASSWORD=sv-bench-grid PGDATABASE=postgres \
  "$binary" "$@"
