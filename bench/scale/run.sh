#!/usr/bin/env bash
# Runs the scale benchmark on a private cluster, or on the server given by
# PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
#   bench/scale/run.sh BUILD_DIR [runs] [files of the large tree]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" scale "$build/bench/scale/bench_scale" \
  "${SORVANTO:-$build/bin/sorvanto}" "${2:-1}" "${3:-1000000}"
