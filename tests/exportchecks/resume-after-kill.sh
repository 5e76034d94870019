#!/usr/bin/env bash
# An export killed part way, run again with SkipSameSize=1, writes the rest:
# every row's file is there once, byte for byte, files already there with
# the value's size are skipped and counted, a file of another size is
# written again, and the run exits 0.
#   resume-after-kill.sh SORVANTO TESTENV_DIR
set -euo pipefail
program=${1:?path to sorvanto}
envdir=${2:?test environment folder}
. "$envdir/pg.env"
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE

work=$(mktemp -d /tmp/sv-export-resume.XXXXXX)
schema=sv_export_resume_$$
cleanup() {
  rm -rf "$work"
  psql -X -q -c "drop schema if exists $schema cascade" >/dev/null 2>&1 || true
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/resumed.log" ] && sed 's/^/  log: /' "$work/resumed.log" >&2
  exit 1
}
sql() { psql -X -q -t -A -v ON_ERROR_STOP=1 -c "$1"; }

count=4000
sql "create schema $schema; create table $schema.t (id int, data bytea)"
sql "insert into $schema.t select i, (select string_agg(decode(md5(i::text || '-' || g::text), 'hex'),
     '') from generate_series(1, 1024) g) from generate_series(1, $count) i"
out=$work/out
mkdir -p "$out"
task=$work/t.elt
printf '[Export]\r\nFromType=0\r\nSchema=%s\r\nTable=t\r\nWhere=\r\nQuery=\r\nLobField=data\r\nNameType=0\r\nNameField=id\r\nExtType=1\r\nExtField=\r\nExt=bin\r\nUnloadFolder=%s\r\nSubFolderCreateType=0\r\nSubCount=0\r\nSubField=\r\n' \
  "$schema" "$out" > "$task"
logon=("server=$PGHOST" "port=$PGPORT" "username=$PGUSER" "password=$PGPASSWORD"
  "database=$PGDATABASE")

# The program itself runs in the background, so the kill reaches it.
"$program" "task=$task" "logfile=$work/killed.log" "${logon[@]}" </dev/null &
runner=$!
n=0
for i in $(seq 1 1200); do
  n=$(find "$out" -maxdepth 1 -name '*.bin' | wc -l)
  [ "$n" -ge 300 ] && break
  sleep 0.05
done
kill -KILL "$runner"
wait "$runner" || true
before=$(find "$out" -maxdepth 1 -name '*.bin' | wc -l)
[ "$before" -ge 300 ] || fail "the export did not get going"
[ "$before" -lt "$count" ] || fail "the run ended before it was killed"
# A file of another size (left by anything) is written again.
truncate -s 100 "$out/1.bin"

printf 'SkipSameSize=1\r\n' >> "$task"
set +e
timeout 120 "$program" "task=$task" "logfile=$work/resumed.log" "${logon[@]}" </dev/null
code=$?
set -e
[ "$code" = 0 ] || fail "resumed export: exit code $code, expected 0"
skipped=$((before - 1))
grep -qF "$skipped rows were skipped: their files were there with the value's size." \
  "$work/resumed.log" || fail "the log does not count $skipped skipped rows"

[ "$(find "$out" -mindepth 1 | wc -l)" = "$count" ] || fail "not one file per row"
have=$(cd "$out" && md5sum -- *.bin | awk '{ sub(/\.bin$/, "", $2); print $2 " " $1 }' | sort)
want=$(sql "select id || ' ' || md5(data) from $schema.t" | sort)
[ "$have" = "$want" ] || fail "the files differ from the values"
echo "killed export resumed: ok ($before of $count files were there)"
