#!/usr/bin/env bash
# The demo database when the data folder changes under a cluster that stays
# where it is (as it does for root): started under one data folder, then under
# a new empty one, stopped and started from other folders after the first
# data folder was deleted, with its logon values kept only in the data folder
# (as older versions kept them) or lost altogether, and with its port taken
# while it was stopped. Each start must end with the server up and a logon
# file in the data folder whose values log on to the demo data.
#   demo-db-check.sh SOURCE_DIR
set -euo pipefail
top=$(cd "$1" && pwd)
demo=$top/scripts/demo-db.sh
t=$(mktemp -d)
# The server's user (postgres, when run as root) must reach the cluster.
chmod 755 "$t"
export SV_DEMO_CLUSTER=$t/cluster
unset PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE PGPASSFILE PGSERVICE
listener=""
cleanup() {
  [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
  bash "$demo" stop >/dev/null 2>&1 || true
  rm -rf "$t"
}
trap cleanup EXIT
fail() {
  echo "demo-db-check: $*" >&2
  [ ! -f "$t/out" ] || sed 's/^/  | /' "$t/out" >&2
  exit 1
}

# A tiny samples folder: a text file and one with every byte value.
mkdir -p "$t/samples"
printf 'Hello, demo\n' >"$t/samples/hello.txt"
perl -e 'print map { chr } 0 .. 255' >"$t/samples/bytes.bin"
printf 'hello\ttxt\tdocuments\ttext/plain\tA greeting\nbytes\tbin\tdata\tapplication/octet-stream\tEvery byte\n' \
  >"$t/samples/manifest.tsv"
bytes_md5=$(md5sum <"$t/samples/bytes.bin" | cut -d' ' -f1)

# run DIR [VAR=VALUE...] -- ARGS...: demo-db.sh ARGS from folder DIR with a
# clean environment plus the given variables; exit code in $rc.
run() {
  local dir=$1
  shift
  local vars=()
  while [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  shift
  rc=0
  (cd "$dir" && env -u HOME -u XDG_DATA_HOME "${vars[@]}" bash "$demo" "$@") >"$t/out" 2>&1 || rc=$?
}
value() { sed -n "s/^$1=//p" "$2"; }
# q FILE SQL: runs SQL over TCP with the values of logon file FILE.
q() {
  PGHOST=$(value PGHOST "$1") PGPORT=$(value PGPORT "$1") PGUSER=$(value PGUSER "$1") \
    PGPASSWORD=$(value PGPASSWORD "$1") PGDATABASE=$(value PGDATABASE "$1") PGPASSFILE=/dev/null \
    psql -X -At -c "$2"
}
# started FILE WHAT: the start succeeded and FILE logs on to the loaded demo.
started() {
  local file=$1 what=$2
  [ "$rc" -eq 0 ] || fail "$what: start failed ($rc)"
  [ -f "$file" ] || fail "$what: no logon file $file"
  [ "$(stat -c %a "$file")" = 600 ] || fail "$what: $file has mode $(stat -c %a "$file")"
  [ "$(q "$file" "select count(*) from public.documents")" = 5 ] &&
    [ "$(q "$file" "select count(*) from public.scans")" = 2 ] ||
    fail "$what: the logon file does not reach the demo data once loaded"
  [ "$(q "$file" "select md5(body) from public.documents where name = 'bytes'")" = "$bytes_md5" ] ||
    fail "$what: the binary sample was not stored to the byte"
}
stopped() {
  [ "$rc" -eq 0 ] || fail "$1: stop failed ($rc)"
  ! q "$2" "select 1" >/dev/null 2>&1 || fail "$1: the server still answers"
}

first=$t/data1/Sorvanto/demo-db/logon.env
run "$t" XDG_DATA_HOME="$t/data1" -- start "$t/samples"
started "$first" "first start"
[ "$(stat -c %a "$t/cluster/logon.env")" = 600 ] || fail "the cluster's own logon file is not mode 600"
password=$(value PGPASSWORD "$first")

# A new, empty data folder while the server runs.
second=$t/data2/Sorvanto/demo-db/logon.env
run / XDG_DATA_HOME="$t/data2" -- start "$t/samples"
started "$second" "start under a new data folder"
cmp -s "$first" "$second" || fail "the new data folder got other logon values"
run / XDG_DATA_HOME="$t/data2" -- env
[ "$rc" -eq 0 ] && diff -q "$t/out" "$second" >/dev/null || fail "env does not print the logon values"

# The first data folder deleted; stop and start from other folders, with HOME
# and no XDG_DATA_HOME.
rm -rf "$t/data1"
run / HOME="$t/home3" -- stop
stopped "stop under another home" "$second"
third=$t/home3/.local/share/Sorvanto/demo-db/logon.env
run "$top/scripts" HOME="$t/home3" -- start "$t/samples"
started "$third" "start under a new home"
[ "$(value PGPASSWORD "$third")" = "$password" ] || fail "a plain restart changed the password"

# A cluster that kept its logon values only in the data folder.
run "$t" HOME="$t/home3" -- stop
rm "$t/cluster/logon.env"
run "$t" HOME="$t/home3" -- start "$t/samples"
started "$third" "start of a cluster without its own logon file"
[ "$(value PGPASSWORD "$third")" = "$password" ] || fail "the data folder's logon values were not taken over"
[ -f "$t/cluster/logon.env" ] || fail "the logon values were not put beside the cluster"

# The logon values lost everywhere: a new password, and the old one is refused.
run "$t" HOME="$t/home3" -- stop
rm "$t/cluster/logon.env" "$third"
fourth=$t/data4/Sorvanto/demo-db/logon.env
run "$t" XDG_DATA_HOME="$t/data4" -- start "$t/samples"
started "$fourth" "start with the logon values lost"
[ "$(value PGPASSWORD "$fourth")" != "$password" ] || fail "the lost password came back"
PGPASSWORD=$password PGPASSFILE=/dev/null psql -X -At -h 127.0.0.1 -p "$(value PGPORT "$fourth")" -U postgres \
  -d demo -c "select 1" >/dev/null 2>&1 && fail "the old password still logs on"

# Its port taken by another program while it was stopped.
run "$t" XDG_DATA_HOME="$t/data4" -- stop
stopped "stop" "$fourth"
port=$(value PGPORT "$fourth")
perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => $ARGV[0],
  Listen => 1, ReuseAddr => 1) or die "listen: $!"; $| = 1; print "listening\n"; sleep 120' "$port" >"$t/listening" &
listener=$!
for _ in $(seq 100); do
  [ "$(cat "$t/listening" 2>/dev/null)" != listening ] || break
  sleep 0.1
done
run "$t" XDG_DATA_HOME="$t/data4" -- start "$t/samples"
started "$fourth" "start with its port taken"
[ "$(value PGPORT "$fourth")" != "$port" ] || fail "the logon file still names the taken port"
grep -q "Port $port is taken" "$t/out" || fail "the start did not say that the port moved"

run / XDG_DATA_HOME="$t/data4" -- stop
stopped "last stop" "$fourth"
run / XDG_DATA_HOME="$t/data4" -- stop
[ "$rc" -eq 0 ] && grep -q "not running" "$t/out" || fail "stop of a stopped database: $rc"
echo "demo-db-check: fine"
