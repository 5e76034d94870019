#!/usr/bin/env bash
# Batched imports (BatchCommit=1) under real faults: a failing file in the
# middle of a batch is rolled back alone (the run exits 3), and a connection
# ended by the server in the middle of a batch stops the run with exit 2 and
# a log that names exactly the files committed: the table holds those and
# no others, byte for byte.
. "$(dirname "$0")/lib.sh"
shared_table sv_batch_$$
# A value of 13 bytes is refused by the table.
sql "create table $table (name text, data bytea check (octet_length(data) <> 13))"
in=$work/in
count=20000
random_files "$in" $count 2048
# The files in the order the run takes them, and their digests by name.
digests "$in" > "$work/all"
stored() { sql "select name || ' ' || md5(data) from $table order by name"; }
batch_task() {
  import_task "$work/t.ilt" "$table" "$in" 0
  printf 'BatchCommit=1\r\nBatchFiles=%s\r\n' "$1" >> "$work/t.ilt"
}

# 1. A bad file in the middle of a batch of 100, and one as the run's last
# file (its failure is learnt at the final commit).
printf 'thirteen byte' > "$in/f00150x.bin"
printf 'thirteen byte' > "$in/f19999x.bin"
batch_task 100
run_import "$work/t.ilt"
[ "$rc" -eq 3 ] || fail "failing files: exit code $rc, expected 3"
log_has "$in/f00150x.bin"
log_has "$in/f19999x.bin"
log_has "violates check constraint"
log_has "] $count records    Elapsed: "
log_has ".  2 rows can not convert."
[ "$(stored)" = "$(cat "$work/all")" ] || fail "failing files: the other files are not all stored whole"
rm "$in/f00150x.bin" "$in/f19999x.bin"

# 2. The server ends the connection in the middle of a batch of 500.
sql "truncate $table"
batch_task 500
timeout 120 "$program" "task=$work/t.ilt" "logfile=$work/run.log" \
  "server=$PGHOST" "port=$PGPORT" "username=$PGUSER" "password=$PGPASSWORD" \
  "database=$PGDATABASE" </dev/null &
runner=$!
n=0
for i in $(seq 1 1200); do
  n=$(sql "select count(*) from $table")
  [ "$n" -ge 500 ] && break
  sleep 0.01
done
# The program's backend is the one that holds a lock on the table (inside
# its batch's transaction); other tests may share the server.
ended=0
for i in $(seq 1 500); do
  ended=$(sql "select count(pg_terminate_backend(pid)) from pg_locks
               where relation = '$table'::regclass and pid <> pg_backend_pid()")
  [ "$ended" -ge 1 ] && break
done
[ "$ended" -ge 1 ] || fail "the program's connection was not found"
set +e
wait "$runner"
rc=$?
set -e
[ "$n" -ge 500 ] || fail "the import did not get going"
[ "$rc" -eq 2 ] || fail "terminated connection: exit code $rc, expected 2"
line=$(tr -d '\r' < "$work/run.log" | grep -F 'The connection to the server was lost' || true)
[ -n "$line" ] || fail "the log does not say the connection was lost"
committed=$(sed -n 's/.*Committed: the first \([0-9]*\) of .*/\1/p' <<< "$line")
[ -n "$committed" ] || fail "the log does not say which files were committed: $line"
[ "$committed" -lt "$count" ] || fail "the run was not stopped part way"
last=$(sed -n 's/.*up to and including "\([^"]*\)".*/\1/p' <<< "$line")
next=$(sed -n 's/.*Not imported: the other [0-9]* files, from "\([^"]*\)" on.*/\1/p' <<< "$line")
[ "$last" = "$in/$(sed -n "${committed}p" "$work/all" | cut -d' ' -f1).bin" ] ||
  fail "the last committed file in the log is $last"
[ "$next" = "$in/$(sed -n "$((committed + 1))p" "$work/all" | cut -d' ' -f1).bin" ] ||
  fail "the first file not imported in the log is $next"
[ $((committed % 500)) -eq 0 ] || fail "$committed files committed: not whole batches"
have=$(stored)
if [ "$have" != "$(head -n "$committed" "$work/all")" ]; then
  # Ended while committing: the log says the next batch may be kept too.
  grep -qF 'whether they are in the table is unknown' <<< "$line" &&
    [ "$have" = "$(head -n $((committed + 500)) "$work/all")" ] ||
    fail "the table does not hold exactly the $committed committed files"
fi
echo "batched import: failing file and terminated connection: ok ($committed committed)"
