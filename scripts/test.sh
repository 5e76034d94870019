#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
set +e
ctest -j2 --output-on-failure --timeout 600 2>&1 | tee ctest.log
status=${PIPESTATUS[0]}
exit "$status"
