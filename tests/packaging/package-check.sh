#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a scratch
# root and checks that the installed program runs, finds its manual, and
# that its desktop entry and AppStream file are valid.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "package-check: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/pkg") >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/sorvanto_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no sorvanto_*.deb was made"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libpq5 libssh-4 libqt6widgets6 libqt6network6 libqscintilla2-qt6 qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/sorvanto usr/share/sorvanto/manual/index.html \
         usr/share/sorvanto/manual/logon/postgresql_logon.html \
         usr/share/applications/sorvanto.desktop \
         usr/share/metainfo/io.github.quarnel.Sorvanto.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/sorvanto.png \
         usr/share/icons/hicolor/256x256/apps/sorvanto.png; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/sorvanto" --help) || fail "--help failed"
grep -q '^Usage: sorvanto' <<<"$out" || fail "--help printed: $out"

desktop-file-validate "$root/usr/share/applications/sorvanto.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.quarnel.Sorvanto.metainfo.xml"
echo "package-check: $(basename "$deb") is fine"
