#!/usr/bin/env bash
# Runs the window-while-the-server-works benchmark on a private cluster, or on
# the server given by PGHOST/PGPORT/PGUSER/PGPASSWORD/PGDATABASE when PGPORT
# is set.
#   run.sh BINARY [runs [part ...]]     (BINARY: build/bench/async/bench_async)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../common/with-cluster.sh" async "${1:?path to bench_async}" "${2:-5}" "${@:3}"
