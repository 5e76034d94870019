#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and the demo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# Keep package scripts from starting system-wide servers we do not use;
# the demo and the tests start their own private instances.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
