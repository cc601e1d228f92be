#!/usr/bin/env bash
# Starts `telvix serve` on a free port, checks its scrape with promtool, lets a real Prometheus
# server scrape it twice and asks Prometheus' HTTP API for the CPU share, which must lie in 0..1.
#
# Usage: tests/serve/prometheus_scrape.sh [path/to/telvix]   (default build/ci/src/telvix)
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/ci/src/telvix}
for tool in promtool prometheus curl jq; do
  command -v "$tool" >/dev/null || { echo "prometheus_scrape: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

source tests/serve/serve_support.sh telvix-prometheus

start_serve || fail "telvix serve did not start"
target=127.0.0.1:$port
echo "telvix serve on $target"

# The first sample comes half a second after the start, later on a loaded machine.
for _ in $(seq 120); do
  curl -sf "http://$target/metrics" >"$workdir/metrics.txt" && grep -q '^telvix_cpu_busy_ratio' "$workdir/metrics.txt" && break
  sleep 0.5
done
grep -q '^telvix_cpu_busy_ratio' "$workdir/metrics.txt" || fail "GET /metrics gave no sample"
promtool check metrics <"$workdir/metrics.txt" || fail "promtool check metrics found problems"
echo "promtool check metrics: no problems"

cat >"$workdir/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: telvix
    static_configs:
      - targets: ['$target']
YAML

start_prometheus "$workdir/prometheus.yml" || fail "Prometheus did not start"
echo "Prometheus on ${api#http://}"

scrapes=0
for _ in $(seq 120); do
  scrapes=$(query 'count_over_time(telvix_cpu_busy_ratio{job="telvix"}[5m])' |
    jq -r '.data.result[0].value[1] // 0')
  [ "$scrapes" -ge 2 ] && break
  sleep 0.5
done
[ "$scrapes" -ge 2 ] || fail "Prometheus stored $scrapes scrapes of telvix_cpu_busy_ratio, not 2"

expression='telvix_cpu_busy_ratio{job="telvix"}'
answer=$(query "$expression") || fail "the query failed"
echo "query: $expression"
echo "answer: $answer"
value=$(jq -r '.data.result[0].value[1]' <<<"$answer")
awk -v v="$value" 'BEGIN { exit !(v + 0 == v && v >= 0 && v <= 1) }' ||
  fail "telvix_cpu_busy_ratio is $value, not within 0..1"
echo "prometheus_scrape: $scrapes scrapes stored, telvix_cpu_busy_ratio = $value"
