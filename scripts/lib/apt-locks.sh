# shellcheck shell=bash
# Waiting for the package manager (sourced, not run).
# Right after boot the system's automatic updates often hold apt's locks for
# minutes. apt-get itself waits only for the dpkg frontend lock (with
# DPkg::Lock::Timeout), and "apt-get update" or a download not even for that,
# so apt_get waits for every lock apt takes before it starts apt-get.
#   SV_APT_LOCK_WAIT   seconds to wait in all (default 600)

APT_LOCK_WAIT=${SV_APT_LOCK_WAIT:-600}
[[ $APT_LOCK_WAIT =~ ^[0-9]+$ ]] || { echo "SV_APT_LOCK_WAIT must be a number of seconds, not \"$APT_LOCK_WAIT\"" >&2; exit 2; }
APT_LOG_TAG=${APT_LOG_TAG:-apt}
APT_DEADLINE=""

# apt_admin_dir: the dpkg database folder apt uses (APT_CONFIG included).
apt_admin_dir() {
  local status
  eval "$(apt-config shell status Dir::State::status/f)"
  dirname "$status"
}

# apt_lock_files: the lock files of apt-get update and install.
apt_lock_files() {
  local status lists archives
  eval "$(apt-config shell status Dir::State::status/f lists Dir::State::Lists/d archives Dir::Cache::Archives/d)"
  printf '%s\n' "$(dirname "$status")/lock-frontend" "$(dirname "$status")/lock" \
    "${lists%/}/lock" "${archives%/}/lock"
}

# lock_holder FILE: "process PID (NAME)" when a process holds a record lock
# (the kind apt and dpkg take) on FILE, nothing when it is free.
lock_holder() {
  local file=$1 ino maj min kind pid id lmaj lmin lino name
  [ -e "$file" ] && [ -r /proc/locks ] || return 0
  read -r ino maj min < <(stat -L -c '%i %Hd %Ld' "$file") || return 0
  while read -r _ kind _ _ pid id _; do
    # Lines of waiting processes read "N: -> KIND ..." and are skipped here.
    case $kind in POSIX | OFDLCK) ;; *) continue ;; esac
    IFS=: read -r lmaj lmin lino <<<"$id"
    [ "$lino" = "$ino" ] && [ $((16#$lmaj)) -eq "$maj" ] && [ $((16#$lmin)) -eq "$min" ] || continue
    if [ "$pid" -gt 0 ] 2>/dev/null && name=$(cat "/proc/$pid/comm" 2>/dev/null); then
      echo "process $pid ($name)"
    else
      echo "another process"
    fi
    return 0
  done </proc/locks
}

# apt_busy: "FILE is held by ..." for the first lock another process holds.
apt_busy() {
  local f h
  while IFS= read -r f; do
    h=$(lock_holder "$f")
    if [ -n "$h" ]; then
      echo "$f is held by $h"
      return 0
    fi
  done < <(apt_lock_files)
}

apt_wait_text() {
  if [ "$APT_LOCK_WAIT" -eq 60 ]; then
    echo "1 minute"
  elif [ $((APT_LOCK_WAIT % 60)) -eq 0 ] && [ "$APT_LOCK_WAIT" -gt 0 ]; then
    echo "$((APT_LOCK_WAIT / 60)) minutes"
  else
    echo "$APT_LOCK_WAIT seconds"
  fi
}

# apt_wait_idle: returns once no other process holds the package manager,
# 1 when the deadline passes first.
apt_wait_idle() {
  local busy last="" waited=no
  while busy=$(apt_busy) && [ -n "$busy" ]; do
    if [ "$SECONDS" -ge "$APT_DEADLINE" ]; then
      echo "$APT_LOG_TAG: the package manager is still busy after $(apt_wait_text): $busy." >&2
      echo "$APT_LOG_TAG: run this command again once it has finished." >&2
      return 1
    fi
    if [ "$busy" != "$last" ]; then
      echo "$APT_LOG_TAG: waiting for the package manager, up to $(apt_wait_text) in all: $busy"
      last=$busy
    fi
    waited=yes
    sleep 1
  done
  [ "$waited" = no ] || echo "$APT_LOG_TAG: the package manager is free; going on"
}

# apt_get ARGS...: apt-get ARGS through $SUDO once no other process holds the
# package manager, again when it failed because one took it meanwhile.
apt_get() {
  local status left
  [ -n "$APT_DEADLINE" ] || APT_DEADLINE=$((SECONDS + APT_LOCK_WAIT))
  while :; do
    apt_wait_idle || return 1
    left=$((APT_DEADLINE - SECONDS))
    [ "$left" -gt 0 ] || left=0
    status=0
    ${SUDO:-} env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$left" "$@" || status=$?
    [ "$status" -ne 0 ] || return 0
    [ -n "$(apt_busy)" ] && [ "$SECONDS" -lt "$APT_DEADLINE" ] || return "$status"
  done
}
