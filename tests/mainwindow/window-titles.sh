#!/usr/bin/env bash
# The program's windows on a real X server carry their captions exactly as
# given, with nothing appended by the toolkit: at start the frame reads
# "Tarnwick" and the logon dialog over it "Logon - Sorvanto".
#   window-titles.sh SORVANTO
set -euo pipefail
exe=$1
if [ -z "${SV_TITLES_IN_XVFB:-}" ]; then
  SV_TITLES_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=xcb

"$exe" >"$work/out.log" 2>&1 &
pid=$!

# The names of the top-level windows on screen (_NET_WM_NAME, as a desktop
# shows them); the toolkit's unmapped helper windows are not shown to anyone.
titles() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
  done
}

for _ in $(seq 1 150); do
  names=$(titles)
  if grep -q "Logon" <<<"$names"; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "FAIL: the program ended at start"; cat "$work/out.log"; exit 1
  fi
  sleep 0.2
done
sleep 0.5
names=$(titles | sort)
echo "window titles:"; sed 's/^/  /' <<<"$names"
expected=$(printf '%s\n' "Logon - Sorvanto" "Tarnwick" | sort)
if [ "$names" != "$expected" ]; then
  echo "FAIL: expected exactly:"; sed 's/^/  /' <<<"$expected"
  exit 1
fi
echo "PASS"
