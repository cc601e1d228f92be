#!/usr/bin/env bash
# What `telvix serve` costs and how it stands up to abuse. First its CPU share of one core while
# idle (sampling twice a second, no scrapes) over IDLE_SECONDS (default 60). Then, for
# ABUSE_SECONDS (default 30): 1,000 connections opened and held, a 1 MB request line, and a
# client sending its request one byte a second, while a scrape every half second must still be
# answered. Reports the answered scrapes, the slowest one and the peak resident memory.
#
# Usage: bench/serve_abuse.sh [path/to/telvix]   (default build/release/src/telvix)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/release/src/telvix}
idle_seconds=${IDLE_SECONDS:-60}
abuse_seconds=${ABUSE_SECONDS:-30}
ulimit -n 4096

source tests/serve/serve_support.sh telvix-serve-abuse
start_serve || { cat "$workdir/serve.log" >&2; exit 1; }
url=http://127.0.0.1:$port/metrics

# Nanoseconds on a CPU, summed over the threads; finer than the clock ticks of /proc/PID/stat.
cpu_ns() { cat /proc/"$server"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$server/status"; }
sleep 2
start_cpu=$(cpu_ns)
start_ns=$(date +%s%N)
sleep "$idle_seconds"
end_cpu=$(cpu_ns)
end_ns=$(date +%s%N)
awk -v c="$((end_cpu - start_cpu))" -v ns="$((end_ns - start_ns))" -v s="$idle_seconds" -v kib="$(rss_kib)" 'BEGIN {
  printf "idle: %.4f %% of one core over %d s (%.1f ms on a CPU), resident memory %d KiB\n", 100 * c / ns, s, c / 1e6, kib }'

held=()
for _ in $(seq 1000); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$port"
  held+=("$fd")
done
echo "abuse: ${#held[@]} connections opened and held"

# Never answered: the server stops reading it and closes it at its deadline.
(head -c 1048576 /dev/zero | tr '\0' a >"/dev/tcp/127.0.0.1/$port") 2>/dev/null &
pids+=($!)
(
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  request=$'GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n'
  for ((i = 0; i < ${#request}; i++)); do
    printf '%s' "${request:i:1}" >&3 || exit 0
    sleep 1
  done
) 2>/dev/null &
pids+=($!)

answered=0
tried=0
slowest=0
deadline=$((SECONDS + abuse_seconds))
while ((SECONDS < deadline)); do
  tried=$((tried + 1))
  if result=$(curl -s -m 2 -o /dev/null -w '%{http_code} %{time_total}' "$url") && [ "${result% *}" = 200 ]; then
    answered=$((answered + 1))
    slowest=$(awk -v a="$slowest" -v b="${result#* }" 'BEGIN { print (b > a ? b : a) }')
  fi
  sleep 0.5
done
fds=$(find "/proc/$server/fd" -mindepth 1 | wc -l)
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$server/status")
echo "abuse: $answered of $tried scrapes answered over $abuse_seconds s, slowest ${slowest} s"
echo "abuse: peak resident memory $((hwm_kib / 1024)) MiB ($hwm_kib KiB), $fds open descriptors at the end"
for fd in "${held[@]}"; do
  exec {fd}>&-
done
[ "$answered" -eq "$tried" ]
