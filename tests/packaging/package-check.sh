#!/usr/bin/env bash
# Builds the Debian packages from the build tree and checks them:
# - sorvanto-cli depends on no window library, installed alone into a
#   scratch root it runs a real export task (bytes compared with the server);
# - sorvanto depends on it, installed next to it the desktop program runs,
#   finds its manual, and its desktop entry and AppStream file are valid.
#   package-check.sh BUILD_DIR TESTENV_DIR
set -euo pipefail
build=$1
envdir=${2:?test environment folder}
scratch=$(mktemp -d)
schema=sv_package_check_$$
cleanup() {
  rm -rf "$scratch"
  [ -n "${PGPORT:-}" ] && psql -X -q -c "drop schema if exists $schema cascade" >/dev/null 2>&1 || true
}
trap cleanup EXIT

fail() { echo "package-check: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/pkg") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/sorvanto_*.deb 2>/dev/null | head -1)
cli=$(ls "$scratch"/pkg/sorvanto-cli_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no sorvanto_*.deb was made"
[ -n "$cli" ] || fail "no sorvanto-cli_*.deb was made"
version=$(dpkg-deb -f "$deb" Version)

# --- sorvanto-cli: no desktop stack, and it runs a task on its own.
cli_depends=$(dpkg-deb -f "$cli" Depends)
echo "sorvanto-cli Depends: $cli_depends"
for lib in libpq5 libssh-4 libqt6core6; do
  grep -q "$lib" <<<"$cli_depends" || fail "sorvanto-cli does not depend on $lib"
done
for lib in libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqscintilla2 libqt6pdf libx11 libxcb libgl; do
  ! grep -q "$lib" <<<"$cli_depends" || fail "sorvanto-cli depends on $lib, a window library"
done
cli_files=$(dpkg-deb -c "$cli" | awk '{print $6}')
grep -qx './usr/bin/sorvanto-cli' <<<"$cli_files" || fail "sorvanto-cli is not in its package"
! grep -q 'usr/bin/sorvanto$\|share/applications\|share/icons' <<<"$cli_files" ||
  fail "sorvanto-cli's package carries files of the desktop program"

# What apt would install for each package on an empty system (the package
# lists of this machine): the command-line package pulls no window library.
empty_status=$scratch/status
: >"$empty_status"
closure() {
  apt-get install -s -o Dir::State::status="$empty_status" -o Debug::NoLocking=1 "$@" 2>/dev/null |
    awk '/^Inst /{print $2}' | sort
}
if cli_closure=$(closure "$cli") && [ -n "$cli_closure" ]; then
  desktop_closure=$(closure "$cli" "$deb")
  echo "apt on an empty system installs $(wc -l <<<"$cli_closure") packages for sorvanto-cli," \
    "$(wc -l <<<"$desktop_closure") for sorvanto"
  window=$(grep -E '^(libqt6gui6|libqt6widgets6|libx11-6|libxcb1|libgl1|libwayland-client0|qt6-qpa-plugins|libfontconfig1)$' <<<"$cli_closure" || true)
  [ -z "$window" ] || fail "apt would install window libraries for sorvanto-cli: $window"
else
  echo "apt could not resolve the packages here (no package lists?): closure not checked"
fi

root=$scratch/cliroot
dpkg -x "$cli" "$root"
[ ! -e "$root/usr/bin/sorvanto" ] || fail "the desktop program came with sorvanto-cli"
. "$envdir/pg.env"
export PGHOST PGPORT PGUSER PGPASSWORD PGDATABASE
psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<SQL
create schema $schema;
create table $schema.docs (id int primary key, name text, data bytea);
insert into $schema.docs values (1, 'plain', 'hello'), (2, 'binary', '\\x00ff0a0d1b'),
  (3, 'big', (select string_agg(sha256(int4send(i))::bytea, ''::bytea) from generate_series(1, 40000) i));
SQL
out=$scratch/out
mkdir -p "$out" "$scratch/home"
printf '[Export]\r\nFromType=0\r\nSchema=%s\r\nTable=docs\r\nLobField=data\r\nNameType=0\r\nNameField=name\r\nExtType=1\r\nExt=bin\r\nUnloadFolder=%s\r\n' \
  "$schema" "$out" >"$scratch/docs.elt"
printf '%s\n' "$PGPASSWORD" >"$scratch/pw"
chmod 600 "$scratch/pw"
set +e
env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$root/usr/bin/sorvanto-cli" \
  "task=$scratch/docs.elt" "logfile=$scratch/run.log" "server=$PGHOST" "port=$PGPORT" \
  "username=$PGUSER" "passwordfile=$scratch/pw" "database=$PGDATABASE" </dev/null
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$scratch/run.log" >&2; fail "the export task exited with $rc"; }
for name in plain binary big; do
  want=$(psql -X -q -t -A -c "select md5(data) from $schema.docs where name = '$name'")
  have=$(md5sum <"$out/$name.bin" | cut -d' ' -f1)
  [ "$want" = "$have" ] || fail "$name.bin holds other bytes than the server ($have, not $want)"
done
[ "$(ls "$out" | wc -l)" -eq 3 ] || fail "the export wrote $(ls "$out") instead of three files"
echo "sorvanto-cli alone: the export task wrote the three values byte for byte"

# --- sorvanto: the desktop program, next to the command-line one.
depends=$(dpkg-deb -f "$deb" Depends)
echo "sorvanto Depends: $depends"
grep -q "sorvanto-cli (= $version)" <<<"$depends" ||
  fail "sorvanto does not depend on sorvanto-cli of its own version"
for lib in libpq5 libssh-4 libqt6widgets6 libqt6network6 libqscintilla2-qt6 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done

root=$scratch/root
dpkg -x "$cli" "$root"
dpkg -x "$deb" "$root"
for f in usr/bin/sorvanto usr/bin/sorvanto-cli usr/share/sorvanto/manual/index.html \
         usr/share/sorvanto/manual/logon/postgresql_logon.html \
         usr/share/applications/sorvanto.desktop \
         usr/share/metainfo/io.github.quarnel.Sorvanto.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/sorvanto.png \
         usr/share/icons/hicolor/256x256/apps/sorvanto.png; do
  [ -e "$root/$f" ] || fail "$f is not in the packages"
done

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/sorvanto" --help) || fail "--help failed"
grep -q '^Usage: sorvanto' <<<"$out" || fail "--help printed: $out"

desktop-file-validate "$root/usr/share/applications/sorvanto.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.quarnel.Sorvanto.metainfo.xml"
echo "package-check: $(basename "$cli") and $(basename "$deb") are fine"
