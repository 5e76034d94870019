#!/usr/bin/env bash
# Links to a FIFO and to /dev/zero are reported and counted, never read (a
# FIFO blocks a reader, /dev/zero never ends); the other files are imported.
# A missing folder fails the run as a whole; an update that finds several
# rows for a file does not end as a success.
. "$(dirname "$0")/lib.sh"
set -a
. "$statedir/pg.env"
set +a
table=sv_special_$$
cleanup_extra() { sql "drop table if exists $table" >/dev/null 2>&1 || true; }
sql "create table $table (name text, data bytea)"

in=$work/in
mkdir -p "$in"
printf 'abc' > "$in/a.bin"
mkfifo "$work/pipe"
ln -s "$work/pipe" "$in/pipe.bin"
ln -s /dev/zero "$in/zero.bin"
import_task "$work/t.ilt" "$table" "$in" 0
run_import "$work/t.ilt"
[ "$rc" -eq 3 ] || fail "special files: exit code $rc, expected 3"
log_has "$in/pipe.bin"
log_has "$in/zero.bin"
log_has "Not a regular file (a FIFO); only regular files are imported."
log_has "Not a regular file (a character device); only regular files are imported."
log_has "1 records"
log_has "2 rows can not convert."
[ "$(sql "select name || ':' || encode(data, 'escape') from $table")" = "a:abc" ] ||
  fail "the regular file was not imported"

import_task "$work/missing.ilt" "$table" "$work/none" 0
run_import "$work/missing.ilt"
[ "$rc" -eq 2 ] || fail "missing folder: exit code $rc, expected 2"
log_has "The folder \"$work/none\" cannot be read: No such file or directory"

rm "$in/pipe.bin" "$in/zero.bin"
sql "insert into $table values ('a', null)"
import_task "$work/update.ilt" "$table" "$in" 1
run_import "$work/update.ilt"
[ "$rc" -eq 3 ] || fail "update of two rows: exit code $rc, expected 3"
log_has "2 rows match \"a\""
echo "special files, missing folder and ambiguous updates: ok"
