#!/usr/bin/env bash
# Runs the export benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
#   bench/export/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" export "$build/bench/export/bench_export" "$build/bin/sorvanto-cli" \
  "$build/bench/export/bench_export_floor" "${2:-3}"
