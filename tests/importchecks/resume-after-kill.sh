#!/usr/bin/env bash
# An import killed part way, run again with SkipExistingNames=1, finishes
# the rest: every file is in the table exactly once, byte for byte, the log
# counts the skipped files and the run exits 0.
. "$(dirname "$0")/lib.sh"
shared_table sv_resume_$$
sql "create table $table (name text, data bytea)"
in=$work/in
count=4000
random_files "$in" $count 16384
import_task "$work/t.ilt" "$table" "$in" 0

# The program itself runs in the background, so the kill reaches it.
"$program" "task=$work/t.ilt" "logfile=$work/killed.log" "server=$PGHOST" \
  "port=$PGPORT" "username=$PGUSER" "password=$PGPASSWORD" "database=$PGDATABASE" </dev/null &
runner=$!
n=0
for i in $(seq 1 1200); do
  n=$(sql "select count(*) from $table")
  [ "$n" -ge 300 ] && break
  sleep 0.05
done
kill -KILL "$runner"
wait "$runner" || true
before=$(sql "select count(*) from $table")
[ "$before" -ge 300 ] || fail "the import did not get going"
[ "$before" -lt "$count" ] || fail "the run ended before it was killed"

printf 'SkipExistingNames=1\r\n' >> "$work/t.ilt"
run_import "$work/t.ilt"
[ "$rc" -eq 0 ] || fail "resumed import: exit code $rc, expected 0"
log_has "$before files were skipped: their name is already in the column \"name\"."
log_has "$count records"

[ "$(sql "select count(*) from $table")" = "$count" ] || fail "not every file is in the table"
[ "$(sql "select count(distinct name) from $table")" = "$count" ] || fail "a file was stored twice"
have=$(sql "select name || ' ' || md5(data) from $table order by name")
[ "$have" = "$(digests "$in")" ] || fail "the stored values differ from the files"
echo "killed import resumed: ok ($before of $count files were there)"
