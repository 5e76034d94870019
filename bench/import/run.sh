#!/usr/bin/env bash
# Runs the import benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
#   bench/import/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" import "$build/bench/import/bench_import" "$build/bin/sorvanto" \
  "$build/bench/import/bench_import_floor" "${2:-3}"
