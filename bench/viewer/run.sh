#!/usr/bin/env bash
# Runs the viewer benchmark on a private cluster made for the run (or on the
# server named by PGPORT and the other PG* values).
#   run.sh BINARY [MB]      (BINARY: build/bench/viewer/bench_viewer)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:?path to bench_viewer}
shift
exec bash "$here/../common/with-cluster.sh" viewer "$binary" "$@"
