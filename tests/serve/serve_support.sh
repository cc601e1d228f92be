# Sourced by the scripts that run `telvix serve`, with the name of their work folder: makes
# workdir, removed at exit after every process in pids, and defines start_serve.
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

# Starts "$program" serve on a port it chooses and names, with settings and history of its own,
# never the user's. Sets server and port; fails when no port is named within 10 s.
start_serve() {
  XDG_CONFIG_HOME="$workdir/config" XDG_STATE_HOME="$workdir/state" \
    "$program" serve --listen 127.0.0.1:0 2>"$workdir/serve.log" &
  server=$!
  pids+=("$server")
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's|^telvix: serving metrics at http://127\.0\.0\.1:\([0-9]*\)/metrics$|\1|p' "$workdir/serve.log")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  return 1
}
