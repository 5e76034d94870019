#!/usr/bin/env bash
# Installs what is needed, builds, starts the demo database and opens
# Sorvanto on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/demo-db.sh start build/samples
logon=$(bash scripts/demo-db.sh env)
PGPORT=$(sed -n 's/^PGPORT=//p' <<<"$logon")
PGPASSWORD=$(sed -n 's/^PGPASSWORD=//p' <<<"$logon")
printf '%s\n' "$PGPASSWORD" | build/bin/demo-logon 127.0.0.1 "$PGPORT" postgres demo
echo
echo "Log on with: Server 127.0.0.1, Port $PGPORT, Username postgres, Password $PGPASSWORD, Database demo"
echo "(the logon dialog offers it under Recent Databases; press Connect)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "There is no display here, so the window cannot open. From the command line:"
  echo "  build/bin/sorvanto sql=my.sql server=127.0.0.1 port=$PGPORT username=postgres password=... database=demo logfile=run.log"
  echo "  build/bin/sorvanto task=nightly.elt logfile=nightly.log"
  exit 0
fi
exec build/bin/sorvanto
