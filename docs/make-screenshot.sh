#!/usr/bin/env bash
# Takes docs/screenshot.png: the frame on a real X server (Xvfb), logged on to
# the demo database, with the table "documents" open in a query window;
# docs/manual/export-dialog.png and export-stopped.png: the export dialog
# during a run of that table and after Stop; docs/export-by-content.png and
# verify-from-dialog.png: an export of it by content, and Verify's answer;
# and the manual's pictures of the table structure, the unsaved-SQL question,
# the schedule wizard, a statement running with its clock and the same
# statement cancelled.
# Starts the demo database when it is not running and stops it again then.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
ninja -C build mainwindow_screenshot transferdialogs_screenshot samples >/dev/null
env_file="${XDG_DATA_HOME:-$HOME/.local/share}/Sorvanto/demo-db/logon.env"
started=no
if ! { [ -f "$env_file" ] && . "$env_file" && PGDATABASE=demo psql -X -At -c "select 1" >/dev/null 2>&1; }; then
  bash scripts/demo-db.sh start build/samples >/dev/null
  started=yes
fi
set -a
. "$env_file"
set +a
trap '[ "$started" = no ] || bash scripts/demo-db.sh stop' EXIT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tests/mainwindow/mainwindow_screenshot docs/screenshot.png
echo "docs/screenshot.png written"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tests/transferdialogs/transferdialogs_screenshot docs/manual/export-dialog.png \
  docs/manual/export-stopped.png
echo "docs/manual/export-dialog.png and export-stopped.png written"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/tests/transferdialogs/transferdialogs_screenshot --content docs/export-by-content.png \
  docs/verify-from-dialog.png
echo "docs/export-by-content.png and verify-from-dialog.png written"
for shot in structure:table-structure unsaved:unsaved-sql schedule:schedule-wizard \
  running:query-running cancelled:query-cancelled; do
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
    build/tests/mainwindow/mainwindow_screenshot "docs/manual/${shot#*:}.png" "${shot%%:*}"
  echo "docs/manual/${shot#*:}.png written"
done
