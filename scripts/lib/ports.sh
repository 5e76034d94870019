# free_port: prints a loopback TCP port that nothing listens on (sourced).
free_port() {
  local port tries=0
  while [ $tries -lt 200 ]; do
    port=$(((RANDOM % 30000) + 20000))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
      echo "$port"
      return 0
    fi
    tries=$((tries + 1))
  done
  return 1
}
