#!/usr/bin/env bash
# A server that stops in the middle of an import ends the run at once: the
# run names the files committed, those in doubt and those not imported, and
# exits 2; the table, once the server is back, bears it out. Runs on a
# private cluster, so the shared one stays up.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/../../scripts/lib/pg-cluster.sh"
root=$work/pg
PGPASSWORD=sv-check-$RANDOM
pg_create "$root/data" "$root/sock" postgres "$PGPASSWORD"
PGHOST=127.0.0.1 PGUSER=postgres PGDATABASE=postgres
for attempt in 1 2 3 4 5; do
  PGPORT=$(pg_free_port)
  pg_start "$root/data" "$root/sock" "$PGPORT" "$root/server.log" "-c fsync=off" && break
done
cleanup_extra() { pg_stop "$root/data"; }
sql "create table docs (name text, data bytea)"

in=$work/in
mkdir -p "$in"
for i in $(seq 1 3000); do head -c 65536 /dev/urandom > "$in/f$i.bin"; done
import_task "$work/t.ilt" docs "$in" 0
timeout 120 "$program" "task=$work/t.ilt" "logfile=$work/run.log" "server=$PGHOST" "port=$PGPORT" \
  "username=$PGUSER" "password=$PGPASSWORD" "database=$PGDATABASE" </dev/null &
runner=$!
# Stop the server once the run is well under way.
for i in $(seq 1 600); do
  n=$(sql "select count(*) from docs" 2>/dev/null || echo 0)
  [ "$n" -ge 50 ] && break
  sleep 0.1
done
[ "$n" -ge 50 ] || fail "the import did not get going"
pg_as_owner "$PG_BIN/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null
set +e
wait "$runner"
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "exit code $rc, expected 2"
msg=$(tr -d '\r' < "$work/run.log" | grep -o 'The connection to the server was lost; the run stopped\. .*' || true)
[ -n "$msg" ] || fail "the log does not say the connection was lost"
[[ $msg =~ Committed:\ the\ first\ ([0-9]+)\ of\ 3000\ files ]] || fail "the log does not name the committed files"
committed=${BASH_REMATCH[1]}
[[ $msg =~ Not\ imported:\ the\ other\ ([0-9]+)\ files ]] || fail "the log does not name the files not imported"
rest=${BASH_REMATCH[1]}
# No answer may have been awaited when the server went.
doubt=0
[[ $msg =~ In\ doubt:\ ([0-9]+)\ files ]] && doubt=${BASH_REMATCH[1]}
[ $((committed + doubt + rest)) -eq 3000 ] || fail "$committed + $doubt + $rest files is not 3000"
[ "$committed" -ge 50 ] || fail "only $committed files counted as committed"
# No file was reported on its own: none failed, none was tried after the loss.
errors=$(tr -d '\r' < "$work/run.log" | grep -c '/in/f[0-9]*\.bin$' || true)
[ "$errors" -eq 0 ] || fail "$errors files were reported as failed"
pg_start "$root/data" "$root/sock" "$PGPORT" "$root/server.log" "-c fsync=off" ||
  fail "the server did not start again"
n=$(sql "select count(*) from docs")
[ "$n" -ge "$committed" ] && [ "$n" -le $((committed + doubt)) ] ||
  fail "the table holds $n files; the log said $committed committed and $doubt in doubt"
grep -q ' records    Elapsed' "$work/run.log" && fail "a stopped run wrote a summary"
tr -d "\r" < "$work/run.log"
echo "server stopped mid-import: ok"
