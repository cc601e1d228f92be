#!/usr/bin/env bash
# What `telvix serve` costs while Prometheus scrapes it now and then, side by side in one run
# with node-exporter: `telvix serve` recording history, `telvix serve --no-history` and
# node-exporter with its default collectors, each scraped every SCRAPE_SECONDS (default 15) by
# one loop, one after the other. Over MEASURE_SECONDS (default 120) after a warm-up scrape:
# CPU share of one core (the scrapes included), wake-ups (voluntary context switches) per
# second, and the ratios to node-exporter. The scraper's own cost is not counted.
#
# BEFORE=path/to/another/telvix adds a row "history-before": that program's serve recording
# history, in the same minutes, for a comparison of two builds.
#
# Usage: bench/serve_idle.sh [path/to/telvix]   (default build/release/src/telvix)
# Needs prometheus-node-exporter (`scripts/install-deps.sh --peers`).
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/src/telvix}
scrape_seconds=${SCRAPE_SECONDS:-15}
measure_seconds=${MEASURE_SECONDS:-120}
command -v prometheus-node-exporter >/dev/null ||
  { echo "serve_idle: prometheus-node-exporter is missing; run scripts/install-deps.sh --peers" >&2; exit 1; }

source tests/serve/serve_support.sh telvix-serve-idle
declare -A pid_of url_of
names=(history no-history node-exporter)

start_serve || fail "serve did not start"
pid_of[history]=$server
url_of[history]=http://127.0.0.1:$port/metrics
if [ -n "${BEFORE:-}" ]; then
  program_after=$program
  program=$BEFORE
  start_serve || fail "the serve of $BEFORE did not start"
  program=$program_after
  pid_of[history-before]=$server
  url_of[history-before]=http://127.0.0.1:$port/metrics
  names=(history history-before no-history node-exporter)
fi
start_serve --no-history || fail "serve --no-history did not start"
pid_of[no-history]=$server
url_of[no-history]=http://127.0.0.1:$port/metrics

# Port 0 is not possible here: node-exporter does not say which port it took.
exporter_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter --web.listen-address="127.0.0.1:$exporter_port" >"$workdir/node-exporter.log" 2>&1 &
pid_of[node-exporter]=$!
pids+=("$!")
url_of[node-exporter]=http://127.0.0.1:$exporter_port/metrics
for _ in $(seq 100); do curl -sf -o /dev/null "${url_of[node-exporter]}" && break; sleep 0.1; done

scrape_all() {
  for name in "${names[@]}"; do
    curl -sf -o /dev/null "${url_of[$name]}" || fail "$name did not answer a scrape"
  done
}
# Nanoseconds on a CPU, summed over the threads; finer than the clock ticks of /proc/PID/stat.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { sum += $2 } END { print sum }'; }

scrape_all
sleep 2
declare -A cpu0 wake0
for name in "${names[@]}"; do
  cpu0[$name]=$(cpu_ns "${pid_of[$name]}")
  wake0[$name]=$(wakeups "${pid_of[$name]}")
done
start_ns=$(date +%s%N)
scrapes=0
while (($(date +%s%N) - start_ns < measure_seconds * 1000000000)); do
  sleep "$scrape_seconds"
  scrape_all
  scrapes=$((scrapes + 1))
done
end_ns=$(date +%s%N)

printf 'Over %d s, %d scrapes each, one every %d s:\n' "$(((end_ns - start_ns) / 1000000000))" "$scrapes" "$scrape_seconds"
printf '%-14s %12s %12s %11s %12s\n' program "% of a core" "ms on a CPU" "wakeups/s" "vs exporter"
exporter_ns=$(($(cpu_ns "${pid_of[node-exporter]}") - cpu0[node-exporter]))
for name in "${names[@]}"; do
  ns=$(($(cpu_ns "${pid_of[$name]}") - cpu0[$name]))
  woken=$(($(wakeups "${pid_of[$name]}") - wake0[$name]))
  awk -v n="$name" -v c="$ns" -v e="$exporter_ns" -v w="$woken" -v t="$((end_ns - start_ns))" 'BEGIN {
    printf "%-14s %11.4f%% %12.1f %11.2f %12.2f\n", n, 100 * c / t, c / 1e6, w / (t / 1e9), c / e }'
done
