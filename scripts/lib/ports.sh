# shellcheck shell=bash
# Loopback TCP ports (sourced).
# port_taken PORT: true when something listens on 127.0.0.1:PORT.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# free_port: prints a loopback TCP port that nothing listens on. It is
# taken below the kernel's range for outgoing connections, whose local
# ports would keep a server from binding it a moment later.
free_port() {
  local port tries=0 low=32768 span
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  span=$((low - 12000))
  [ "$span" -ge 2000 ] || span=30000
  while [ $tries -lt 200 ]; do
    port=$(((RANDOM % span) + 12000))
    if ! port_taken "$port"; then
      echo "$port"
      return 0
    fi
    tries=$((tries + 1))
  done
  return 1
}
