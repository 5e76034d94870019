# shellcheck shell=bash
# Loopback TCP ports (sourced).
# port_taken PORT: true when something listens on 127.0.0.1:PORT.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# free_port: prints a loopback TCP port that nothing listens on.
free_port() {
  local port tries=0
  while [ $tries -lt 200 ]; do
    port=$(((RANDOM % 30000) + 20000))
    if ! port_taken "$port"; then
      echo "$port"
      return 0
    fi
    tries=$((tries + 1))
  done
  return 1
}
