#!/usr/bin/env bash
# Runs the export, the import, the large-object and the far-server benchmark
# in turn (each on a private cluster of its own) and prints their summaries
# together at the end. The scale benchmark (bench/scale) takes long and runs
# on its own.
#   bench/run-transfer.sh BUILD_DIR [runs]
# SV_BENCH_RUNS sets the runs when no second argument is given.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?path to the build folder}" && pwd)
runs=${2:-${SV_BENCH_RUNS:-3}}
log=$(mktemp /tmp/sv-bench-transfer.XXXXXX)
trap 'rm -f "$log"' EXIT
rc=0
for b in export import largeobjects farserver; do
  "$here/$b/run.sh" "$build" "$runs" 2>&1 | tee -a "$log"
  code=${PIPESTATUS[0]}
  [ "$code" -eq 0 ] || rc=$code
done
echo
echo "==== transfer benchmarks: summary ===="
# The summary lines: titles, medians, ratios and peak memory.
grep -E '^(sv_bench_|  \(|  [a-z]/[a-z] = |  peak RSS|  sorvanto )' "$log"
exit $rc
