#!/usr/bin/env bash
# Runs the streaming benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/with-cluster.sh" streaming "${1:?path to bench_streaming}" "${2:-5}"
