# Shared by the import checks (sourced): a work folder, task files and runs
# of the program with a logon.
set -euo pipefail
program=${1:?program}
statedir=${2:?test state folder}
work=$(mktemp -d /tmp/sv-importcheck.XXXXXX)
chmod 755 "$work"
trap 'cleanup' EXIT
cleanup_extra() { :; }
cleanup() {
  cleanup_extra
  rm -rf "$work"
}
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/run.log" ] && sed 's/^/  log: /' "$work/run.log" >&2
  exit 1
}

# import_task FILE TABLE FOLDER IMPORTTYPE
import_task() {
  printf '[Import]\r\nSchema=public\r\nTable=%s\r\nLobField=data\r\nLoadFolder=%s\r\nIncludeSubFolder=1\r\nNameField=name\r\nImportType=%s\r\n' \
    "$2" "$3" "$4" > "$1"
}

# run_import TASK: runs the program with the logon of PGHOST.., at most 120 s;
# sets rc.
run_import() {
  rm -f "$work/run.log"
  set +e
  timeout 120 "$program" "task=$1" "logfile=$work/run.log" "server=$PGHOST" "port=$PGPORT" \
    "username=$PGUSER" "password=$PGPASSWORD" "database=$PGDATABASE" </dev/null
  rc=$?
  set -e
}

log_has() {
  grep -qF -- "$1" "$work/run.log" || fail "the log lacks: $1"
}

sql() {
  PGPASSWORD=$PGPASSWORD psql -X -q -t -A -h "$PGHOST" -p "$PGPORT" -U "$PGUSER" -d "$PGDATABASE" \
    -v ON_ERROR_STOP=1 -c "$1"
}

# shared_table NAME: the logon of the shared test cluster, and a table of
# that name dropped at the end.
shared_table() {
  set -a
  . "$statedir/pg.env"
  set +a
  table=$1
  cleanup_extra() { sql "drop table if exists $table" >/dev/null 2>&1 || true; }
}

# random_files FOLDER COUNT SIZE: f00000.bin ... of incompressible bytes.
random_files() {
  mkdir -p "$1"
  head -c $(($2 * $3)) /dev/urandom | split -b "$3" -a 5 -d --additional-suffix=.bin - "$1/f"
}

# digests FOLDER: "name md5" of each .bin file, in name order.
digests() {
  (cd "$1" && md5sum -- *.bin | awk '{ sub(/\.bin$/, "", $2); print $2 " " $1 }' | sort)
}
