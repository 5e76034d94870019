#!/usr/bin/env bash
# Runs the far-server benchmark on a private cluster, or on the server given
# by PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set (it must
# listen on 127.0.0.1).
#   bench/farserver/run.sh BUILD_DIR [runs] [round-trip-ms]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" farserver "$build/bench/farserver/bench_farserver" \
  "${SORVANTO:-$build/bin/sorvanto}" "$build/bench/export/bench_export_floor" \
  "$build/bench/import/bench_import_floor" "${2:-3}" "${3:-10}"
