#!/usr/bin/env bash
# The install step while another process holds one of the package manager's
# locks: it says that it waits, and installs once the lock is free; it gives
# up with a clear message when the lock stays; it does not wait at all when
# nothing is missing. apt runs for real, on a private setup (APT_CONFIG): its
# own package database, lists and cache, and a local repository with one
# empty package, so the machine's package manager is never touched.
#   install-deps-check.sh SOURCE_DIR
set -euo pipefail
top=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
t=$(mktemp -d)
holder=""
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  rm -rf "$t"
}
trap cleanup EXIT
fail() {
  echo "install-deps-check: $*" >&2
  [ ! -f "$t/out" ] || sed 's/^/  | /' "$t/out" >&2
  exit 1
}

mkdir -p "$t"/{pkg/DEBIAN,repo,root} "$t"/apt/{parts,sources.d,trusted.d,prefs.d,log,state/lists/partial,cache/archives/partial}
cat >"$t/pkg/DEBIAN/control" <<CTL
Package: sv-lock-probe
Version: 1.0
Architecture: all
Maintainer: Sorvanto tests <tests@invalid>
Description: empty package of the install step's test
CTL
deb=$t/repo/sv-lock-probe_1.0_all.deb
dpkg-deb -Zgzip --build "$t/pkg" "$deb" >/dev/null
{
  dpkg-deb -f "$deb"
  echo "Filename: ./$(basename "$deb")"
  echo "Size: $(stat -c %s "$deb")"
  echo "SHA256: $(sha256sum "$deb" | cut -d' ' -f1)"
  echo
} >"$t/repo/Packages"
echo "deb [trusted=yes] file:$t/repo ./" >"$t/apt/sources.list"
cat >"$t/apt.conf" <<CONF
Dir::Etc::Main "/dev/null";
Dir::Etc::Parts "$t/apt/parts";
Dir::Etc::SourceList "$t/apt/sources.list";
Dir::Etc::SourceParts "$t/apt/sources.d";
Dir::Etc::TrustedParts "$t/apt/trusted.d";
Dir::Etc::PreferencesParts "$t/apt/prefs.d";
Dir::State "$t/apt/state";
Dir::State::status "$t/dpkg/status";
Dir::Cache "$t/apt/cache";
Dir::Log "$t/apt/log";
APT::Sandbox::User "root";
DPkg::Options { "--root=$t/root"; "--admindir=$t/dpkg"; "--force-not-root"; "--log=$t/dpkg.log"; };
CONF
export APT_CONFIG=$t/apt.conf

fresh_db() {
  rm -rf "$t/dpkg"
  mkdir -p "$t/dpkg/info" "$t/dpkg/updates"
  : >"$t/dpkg/status"
}
probe_installed() {
  [ "$(dpkg-query --admindir="$t/dpkg" -W -f='${db:Status-Status}' sv-lock-probe 2>/dev/null)" = installed ]
}
# hold FILE SECONDS: another process takes the lock and keeps it.
hold() {
  rm -f "$t/held"
  perl "$here/hold-lock.pl" "$1" "$2" >"$t/held" &
  holder=$!
  for _ in $(seq 100); do
    [ "$(cat "$t/held" 2>/dev/null)" != locked ] || return 0
    sleep 0.1
  done
  fail "the test could not take $1"
}
release() {
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
}
# step [VAR=VALUE...]: the install step for the probe package; its exit code
# lands in $rc, its output in $t/out.
step() {
  rc=0
  env "$@" bash "$top/scripts/install-deps.sh" sv-lock-probe >"$t/out" 2>&1 || rc=$?
}

# Each lock apt takes: the dpkg frontend lock (the one of the report), the
# lists lock of "apt-get update" and the download cache's lock, for which
# apt-get itself would not wait at all.
for lock in dpkg/lock-frontend apt/state/lists/lock apt/cache/archives/lock; do
  fresh_db
  hold "$t/$lock" 4
  pid=$holder
  step
  release
  [ "$rc" -eq 0 ] || fail "$lock: the step failed ($rc) instead of waiting"
  grep -qF "waiting for the package manager, up to 10 minutes in all: $t/$lock is held by process $pid (perl)" "$t/out" ||
    fail "$lock: the step did not say that it waits, and for whom"
  grep -qF "the package manager is free; going on" "$t/out" || fail "$lock: the step did not say that it goes on"
  probe_installed || fail "$lock: the package was not installed after the wait"
done

# A lock that stays: the step gives up after its time, says so, installs nothing.
fresh_db
hold "$t/dpkg/lock-frontend" 60
step SV_APT_LOCK_WAIT=2
kill -0 "$holder" 2>/dev/null || fail "the holder ended before the step gave up"
release
[ "$rc" -ne 0 ] || fail "a package manager busy for good was reported as success"
grep -qF "the package manager is still busy after 2 seconds: $t/dpkg/lock-frontend is held by process" "$t/out" ||
  fail "the step did not say why it gave up"
probe_installed && fail "the step installed although the lock was held"

# Nothing missing: the step neither waits for nor touches the package manager.
step
probe_installed || fail "the step did not install on a free package manager"
hold "$t/dpkg/lock-frontend" 60
step
kill -0 "$holder" 2>/dev/null || fail "the holder ended before the step did"
release
[ "$rc" -eq 0 ] && grep -qx "install-deps: all packages present" "$t/out" ||
  fail "with nothing missing the step did not end at once ($rc)"
echo "install-deps-check: fine"
