#!/usr/bin/env bash
# cli-libraries.sh PROGRAM: the command-line program loads no window library.
set -euo pipefail
program=${1:?program}
libs=$(ldd "$program")
echo "$libs"
if grep -E 'libQt6(Widgets|Gui|OpenGL|PrintSupport|Pdf)|libX11|libxcb|libGL' <<<"$libs"; then
  echo "FAIL: $program loads a window library (above)" >&2
  exit 1
fi
grep -q 'libQt6Core' <<<"$libs" || { echo "FAIL: no Qt Core in ldd's list; wrong file?" >&2; exit 1; }
echo "OK: no window library"
