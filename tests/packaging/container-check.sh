#!/usr/bin/env bash
# Builds the container image of packaging/Dockerfile and runs sorvanto-cli
# in it, when this machine has a container runtime; skipped (77) otherwise.
#   container-check.sh SOURCE_DIR
set -euo pipefail
src=${1:?source folder}
engine=""
for candidate in docker podman; do
  if command -v "$candidate" >/dev/null && "$candidate" info >/dev/null 2>&1; then
    engine=$candidate
    break
  fi
done
if [ -z "$engine" ]; then
  echo "container-check: no container runtime answers here; the image is not built"
  exit 77
fi
tag=sorvanto-cli-check:$$
trap '"$engine" rmi -f "$tag" >/dev/null 2>&1 || true' EXIT
"$engine" build -f "$src/packaging/Dockerfile" -t "$tag" "$src"
help=$("$engine" run --rm "$tag" --help)
grep -q '^Usage: sorvanto-cli' <<<"$help" || { echo "container-check: --help printed: $help" >&2; exit 1; }
# No window library in the image at all.
if "$engine" run --rm --entrypoint sh "$tag" -c 'ls /usr/lib/x86_64-linux-gnu | grep -E "libQt6(Gui|Widgets)|libX11"'; then
  echo "container-check: the image holds window libraries (above)" >&2
  exit 1
fi
set +e
"$engine" run --rm "$tag" >/dev/null 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || { echo "container-check: without arguments the exit code was $rc, not 1" >&2; exit 1; }
echo "container-check: the image runs sorvanto-cli"
