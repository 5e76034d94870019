#!/usr/bin/env bash
# Export runs of the real program under real faults. No file under a final
# name may ever be partial, and a run that did not write everything exits
# with 3.
#   export-conditions.sh SORVANTO TESTENV_DIR
set -euo pipefail
program=${1:?path to sorvanto}
envdir=${2:?test environment folder}
. "$envdir/pg.env"
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

work=$(mktemp -d /tmp/sv-export-check.XXXXXX)
schema=sv_export_check_$$
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$work/disk" 2>/dev/null || true
  rm -rf "$work"
  psql -X -q -c "drop schema if exists $schema cascade" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
sql() { psql -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }

# Row id gets a value of size bytes (incompressible enough, exact to check).
sql "create schema $schema; create table $schema.t (id int, data bytea)"
add_row() {
  sql "insert into $schema.t select $1, substring(string_agg(decode(md5(g::text || '-$1'), 'hex'), ''
       order by g) from 1 for $2) from generate_series(1, ($2 + 15) / 16) g"
}
row_md5() { sql "select md5(data) from $schema.t where id = $1"; }
file_md5() { md5sum "$1" | cut -d' ' -f1; }

# run NAME FOLDER [KIB]: exports the table to FOLDER, with a file size
# limit of KIB KiB when given; sets $code.
run() {
  local task=$work/$1.elt
  printf '[Export]\r\nFromType=0\r\nSchema=%s\r\nTable=t\r\nWhere=\r\nQuery=\r\nLobField=data\r\nNameType=0\r\nNameField=id\r\nExtType=1\r\nExtField=\r\nExt=bin\r\nUnloadFolder=%s\r\nSubFolderCreateType=0\r\nSubCount=0\r\nSubField=\r\n' \
    "$schema" "$2" > "$task"
  set +e
  (
    ulimit -c 0
    [ -z "${3:-}" ] || ulimit -f "$3"
    exec timeout 120 "$program" "task=$task" "logfile=$work/$1.log" "server=$PGHOST" \
      "port=$PGPORT" "username=$PGUSER" "password=$PGPASSWORD" "database=$PGDATABASE"
  )
  code=$?
  set -e
}
temp_files() { find "$1" -maxdepth 1 -name '.sorvanto*' | wc -l; }

add_row 1 1000000
add_row 2 8000000
add_row 3 100000
add_row 4 100000

# 1. A full disk: a 6 MiB tmpfs cannot take the 8 MB value. Its good file of
# an earlier run stays, the other values are written whole, nothing else is
# left, and the run exits with 3.
mkdir -p "$work/disk"
if mount -t tmpfs -o size=6m tmpfs "$work/disk" 2>/dev/null; then
  mounted=yes
  printf 'good file of an earlier run' > "$work/disk/2.bin"
  run full "$work/disk"
  [ "$code" = 3 ] || fail "full disk: exit code $code, expected 3"
  grep -q 'No space left on device' "$work/full.log" || fail "full disk: no reason in the log"
  [ "$(cat "$work/disk/2.bin")" = 'good file of an earlier run' ] ||
    fail "full disk: the earlier good file was changed"
  for id in 1 3 4; do
    [ "$(file_md5 "$work/disk/$id.bin")" = "$(row_md5 $id)" ] || fail "full disk: $id.bin is not whole"
  done
  [ "$(temp_files "$work/disk")" = 0 ] || fail "full disk: temporary files were left"
  umount "$work/disk"
  mounted=""
else
  echo "note: cannot mount a tmpfs here; the full-disk case is skipped" >&2
fi

# 2. A run killed while it writes the 8 MB value (the file size limit of
# 2 MiB ends the process with SIGXFSZ part way through): no partial file
# under the final name. The next run removes the leftover and writes it.
mkdir -p "$work/killed"
run killed "$work/killed" 2048
[ "$code" -gt 128 ] || fail "killed run: exit code $code, expected death by a signal"
[ -e "$work/killed/2.bin" ] && fail "killed run: a partial 2.bin is under its final name"
[ "$(temp_files "$work/killed")" -le 1 ] || fail "killed run: more than one temporary file"
run again "$work/killed"
[ "$code" = 0 ] || fail "run after the killed one: exit code $code"
for id in 1 2 3 4; do
  [ "$(file_md5 "$work/killed/$id.bin")" = "$(row_md5 $id)" ] || fail "after the kill: $id.bin is not whole"
done
[ "$(temp_files "$work/killed")" = 0 ] || fail "the leftover of the killed run was not removed"

# 3. A FIFO under a file's name fails that row; the run does not block.
mkdir -p "$work/fifo"
mkfifo "$work/fifo/3.bin"
run fifo "$work/fifo"
[ "$code" = 124 ] && fail "fifo: the run blocked"
[ "$code" = 3 ] || fail "fifo: exit code $code, expected 3"
grep -q '3.bin" exists and is not a regular file' "$work/fifo.log" || fail "fifo: no reason in the log"
[ -p "$work/fifo/3.bin" ] || fail "fifo: the FIFO was replaced"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all export condition checks passed"
