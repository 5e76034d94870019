#!/usr/bin/env bash
# Runs the content-type and verify benchmark on a private cluster, or on the
# server given by PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT is
# set.
#   bench/verify/run.sh BUILD_DIR [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
exec "$here/../common/with-cluster.sh" verify "$build/bench/verify/bench_verify" "$build/bin/sorvanto" \
  - "${2:-3}"
