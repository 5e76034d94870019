#!/usr/bin/env bash
# Large-object columns under real faults: an export to a full disk or killed
# part way through an object leaves no partial file under a final name; an
# import killed part way through writing an object leaves neither the object
# nor its row.
#   large-object-conditions.sh SORVANTO TESTENV_DIR
set -euo pipefail
program=${1:?path to sorvanto}
envdir=${2:?test environment folder}
. "$envdir/pg.env"
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

work=$(mktemp -d /tmp/sv-lo-check.XXXXXX)
schema=sv_lo_check
# Large objects belong to a database: one of the check's own keeps the
# counts free of other tests' objects.
db=sv_lo_check_$$
psql -X -q -c "create database $db"
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$work/disk" 2>/dev/null || true
  rm -rf "$work"
  PGDATABASE=postgres psql -X -q -c "drop database if exists $db with (force)" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export PGDATABASE=$db
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
sql() { psql -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }
objects() { sql "select count(*) from pg_largeobject_metadata"; }

# Row id refers to an object of size bytes.
sql "create schema $schema; create table $schema.t (id int, data oid); create table $schema.back (name text, data oid)"
add_row() {
  sql "insert into $schema.t select $1, lo_from_bytea(0, substring(string_agg(decode(md5(g::text || '-$1'), 'hex'), ''
       order by g) from 1 for $2)) from generate_series(1, ($2 + 15) / 16) g"
}
row_md5() { sql "select md5(lo_get(data)) from $schema.t where id = $1"; }
file_md5() { md5sum "$1" | cut -d' ' -f1; }
logon=("server=$PGHOST" "port=$PGPORT" "username=$PGUSER" "password=$PGPASSWORD" "database=$PGDATABASE")

# export NAME FOLDER [KIB]: exports the table to FOLDER, with a file size
# limit of KIB KiB when given; sets $code.
export_to() {
  local task=$work/$1.elt
  printf '[Export]\r\nFromType=0\r\nSchema=%s\r\nTable=t\r\nWhere=\r\nQuery=\r\nLobField=data\r\nNameType=0\r\nNameField=id\r\nExtType=1\r\nExtField=\r\nExt=bin\r\nUnloadFolder=%s\r\nSubFolderCreateType=0\r\nSubCount=0\r\nSubField=\r\n' \
    "$schema" "$2" > "$task"
  set +e
  (
    ulimit -c 0
    [ -z "${3:-}" ] || ulimit -f "$3"
    exec timeout 120 "$program" "task=$task" "logfile=$work/$1.log" "${logon[@]}"
  )
  code=$?
  set -e
}
temp_files() { find "$1" -maxdepth 1 -name '.sorvanto*' | wc -l; }

add_row 1 1000000
add_row 2 8000000
add_row 3 100000

# 1. A full disk: a 6 MiB tmpfs cannot take the 8 MB object.
mkdir -p "$work/disk"
if mount -t tmpfs -o size=6m tmpfs "$work/disk" 2>/dev/null; then
  mounted=yes
  export_to full "$work/disk"
  [ "$code" = 3 ] || fail "full disk: exit code $code, expected 3"
  grep -q 'No space left on device' "$work/full.log" || fail "full disk: no reason in the log"
  [ -e "$work/disk/2.bin" ] && fail "full disk: a partial 2.bin is under its final name"
  for id in 1 3; do
    [ "$(file_md5 "$work/disk/$id.bin")" = "$(row_md5 $id)" ] || fail "full disk: $id.bin is not whole"
  done
  [ "$(temp_files "$work/disk")" = 0 ] || fail "full disk: temporary files were left"
  umount "$work/disk"
  mounted=""
else
  echo "note: cannot mount a tmpfs here; the full-disk case is skipped" >&2
fi

# 2. A run killed while it writes the 8 MB object (SIGXFSZ at 2 MiB).
mkdir -p "$work/killed"
export_to killed "$work/killed" 2048
[ "$code" -gt 128 ] || fail "killed export: exit code $code, expected death by a signal"
[ -e "$work/killed/2.bin" ] && fail "killed export: a partial 2.bin is under its final name"
export_to again "$work/killed"
[ "$code" = 0 ] || fail "export after the killed one: exit code $code"
for id in 1 2 3; do
  [ "$(file_md5 "$work/killed/$id.bin")" = "$(row_md5 $id)" ] || fail "after the kill: $id.bin is not whole"
done

# 3. An import killed (SIGKILL) while it writes a 300 MB object: the server
# rolls the transaction back, so neither the object nor a row stays.
mkdir -p "$work/in"
head -c 300000000 /dev/urandom > "$work/in/big.bin"
task=$work/load.ilt
printf '[Import]\r\nSchema=%s\r\nTable=back\r\nLobField=data\r\nLoadFolder=%s\r\nIncludeSubFolder=0\r\nNameField=name\r\nHasFolderField=0\r\nFolderField=\r\nIncludeNameExt=0\r\nImportType=0\r\nExtType=1\r\nExt=bin\r\n' \
  "$schema" "$work/in" > "$task"
before=$(objects)
"$program" "task=$task" "logfile=$work/load.log" "${logon[@]}" &
pid=$!
# The run's transaction holds an id once its object is created.
seen=""
for _ in $(seq 1 400); do
  if [ "$(sql "select count(*) from pg_stat_activity where backend_xid is not null and pid <> pg_backend_pid() and datname = current_database() and state <> 'idle'")" != 0 ]; then
    seen=yes
    break
  fi
  sleep 0.02
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -n "$seen" ] || fail "killed import: the run was not seen writing its object"
# The server notices the lost client and rolls back.
for _ in $(seq 1 100); do
  [ "$(objects)" = "$before" ] && break
  sleep 0.1
done
[ "$(objects)" = "$before" ] || fail "killed import: an object was left behind"
[ "$(sql "select count(*) from $schema.back")" = 0 ] || fail "killed import: a row was left behind"

# The same import run whole stores the file's bytes.
"$program" "task=$task" "logfile=$work/load2.log" "${logon[@]}" || fail "import: exit code $?"
[ "$(sql "select md5(lo_get(data)) from $schema.back where name = 'big'")" = "$(file_md5 "$work/in/big.bin")" ] ||
  fail "import: the object does not hold the file's bytes"
sql "select lo_unlink(data) from $schema.back" >/dev/null

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all large-object condition checks passed"
