#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and the demo need,
# or only the packages named as arguments.
#   install-deps.sh [PACKAGE...]
# Safe to run again: nothing is done when all are there. While another
# program (the automatic updates after boot) holds the package manager, it
# waits for it and says so (SV_APT_LOCK_WAIT seconds in all, default 600).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export APT_LOG_TAG=install-deps
. "$here/lib/apt-locks.sh"

packages=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools
  qt6-pdf-dev libqscintilla2-qt6-dev qt6-image-formats-plugins
  libqt6svg6 qt6-qpa-plugins libgl-dev
  libpq-dev libssh-dev libpcre2-dev libssl-dev
  libgtest-dev libgmock-dev
  postgresql postgresql-client openssh-server sshpass openssl
  xvfb xauth x11-apps x11-utils fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream
  cron
)
[ $# -eq 0 ] || packages=("$@")

# The package database apt works on (a private one when APT_CONFIG says so).
admin=$(apt_admin_dir)
installed=$(dpkg-query --admindir="$admin" -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p installed" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ] && [ ! -w "$admin" ]; then
  command -v sudo >/dev/null ||
    { echo "install-deps: installing ${missing[*]} needs root: run this as root, or install sudo" >&2; exit 1; }
  SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
apt_get update -q
# Keep package scripts from starting system-wide servers we do not use (the
# demo and the tests start their own private instances); only for packages
# that bring one, and only now, so that the automatic updates we may have
# waited for restart their services as usual.
services=no
for p in "${missing[@]}"; do
  case $p in postgresql | postgresql-[0-9]* | openssh-server | cron) services=yes ;; esac
done
if [ "$services" = yes ] && [ ! -e /usr/sbin/policy-rc.d ]; then
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  trap 'exit 130' INT TERM HUP
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
fi
apt_get install -y -q --no-install-recommends "${missing[@]}"
