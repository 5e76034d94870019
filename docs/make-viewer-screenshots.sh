#!/usr/bin/env bash
# Takes docs/viewer-image.png, -pdf, -rich, -xml, -hex, -text-binary, -find
# and -pdf-first (the PDF tab chosen by the editor itself): the field data editor on a real X server (Xvfb) over the demo
# documents, one sample per tab. The documents are loaded into a throwaway PostgreSQL cluster that is
# removed afterwards, so no running database is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
ninja -C build viewers_screenshot samples >/dev/null
state=$(mktemp -d /tmp/sv-viewer-shots.XXXXXX)
trap 'bash tests/fixtures/pg.sh stop "$state" >/dev/null 2>&1 || true; rm -rf "$state"' EXIT
bash tests/fixtures/pg.sh start "$state" >/dev/null
set -a
. "$state/pg.env"
set +a
psql -X -q -c "create database demo"
export PGDATABASE=demo
bash scripts/load-demo.sh build/samples >/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tests/viewers/viewers_screenshot docs
echo "docs/viewer-{image,pdf,rich,xml,hex,text-binary,find,pdf-first}.png written"
