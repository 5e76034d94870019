#!/usr/bin/env bash
# Runs the large-object benchmark on a private cluster, or on the server
# given by PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is set.
#   bench/largeobjects/run.sh BUILD_DIR [runs]
# SV_BENCH_LO_GIB=N adds one object of N GiB exported and imported back.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" largeobjects "$build/bench/largeobjects/bench_largeobjects" \
  "$build/bin/sorvanto" "$build/bench/largeobjects/bench_largeobjects_floor" "${2:-3}"
