# Sourced by the scripts that run `telvix serve`, with the name of their work folder: makes
# workdir, removed at exit after every process in pids, and defines fail, start_serve and
# start_prometheus.
workdir=$(mktemp -d "/tmp/$1-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap cleanup EXIT

# Says why the check failed, with the end of every log kept in workdir, and ends the script.
fail() {
  echo "$(basename "$0" .sh): $*" >&2
  for log in "$workdir"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# Starts "$program" serve [ARGUMENTS...] on a port it chooses and names, with settings and
# history of its own, never the user's. Sets server and port; fails when no port is named within
# a minute. The first one logs to serve.log, the next to serve-2.log and so on.
serves=0
start_serve() {
  serves=$((serves + 1))
  local log="$workdir/serve.log"
  [ "$serves" -eq 1 ] || log="$workdir/serve-$serves.log"
  XDG_CONFIG_HOME="$workdir/config-$serves" XDG_STATE_HOME="$workdir/state-$serves" \
    "$program" serve --listen 127.0.0.1:0 "$@" 2>"$log" &
  server=$!
  pids+=("$server")
  port=
  for _ in $(seq 600); do
    port=$(sed -n 's|^telvix: serving metrics at https\{0,1\}://127\.0\.0\.1:\([0-9]*\)/metrics$|\1|p' "$log")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  return 1
}

# Starts Prometheus on a free loopback port with the configuration file $1. Sets api (its
# address, http://...); fails when it is not ready within 30 s.
start_prometheus() {
  # Port 0 again: Prometheus logs the port it took.
  prometheus --config.file="$1" --storage.tsdb.path="$workdir/data" \
    --web.listen-address=127.0.0.1:0 >"$workdir/prometheus.log" 2>&1 &
  pids+=($!)
  api=
  local address
  for _ in $(seq 300); do
    address=$(sed -n 's/.*msg="Listening on" address=\(127\.0\.0\.1:[0-9]*\).*/\1/p' "$workdir/prometheus.log")
    if [ -n "$address" ] && curl -sf "http://$address/-/ready" >/dev/null; then
      api=http://$address
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Prometheus' answer to an instant query.
query() {
  curl -sf --get --data-urlencode "query=$1" "$api/api/v1/query"
}
