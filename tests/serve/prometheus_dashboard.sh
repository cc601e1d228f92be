#!/usr/bin/env bash
# A real Prometheus scrapes two `telvix serve`: one plain, one behind TLS and a password (a third
# job with a wrong password must be refused). Then every query of the shipped Grafana dashboard
# and of its host selector runs against it, and each must answer with data from both. A query on
# a metric this machine does not export (temperatures without sensors) is run and said so.
#
# Usage: tests/serve/prometheus_dashboard.sh [path/to/telvix]   (default build/ci/src/telvix)
set -euo pipefail
cd "$(dirname "$0")/../.."

program=${1:-build/ci/src/telvix}
dashboard=data/grafana/telvix-dashboard.json
for tool in prometheus curl jq openssl; do
  command -v "$tool" >/dev/null || { echo "prometheus_dashboard: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

source tests/serve/serve_support.sh telvix-dashboard

start_serve || fail "telvix serve did not start"
plain=127.0.0.1:$port

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=localhost -addext subjectAltName=DNS:localhost \
  -keyout "$workdir/server.key" -out "$workdir/server.crt" 2>"$workdir/openssl.log" ||
  fail "openssl could not make a certificate"
# The bcrypt hash of "hunter2".
cat >"$workdir/web.yml" <<'YAML'
tls_server_config:
  cert_file: server.crt
  key_file: server.key
basic_auth_users:
  prometheus: $2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm
YAML
start_serve --web-config "$workdir/web.yml" || fail "telvix serve --web-config did not start"
secure=127.0.0.1:$port
echo "telvix serve on $plain, and with TLS and a password on $secure"

cat >"$workdir/prometheus.yml" <<YAML
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: telvix
    static_configs:
      - targets: ['$plain']
  - job_name: telvix-tls
    scheme: https
    tls_config: {ca_file: '$workdir/server.crt', server_name: localhost}
    basic_auth: {username: prometheus, password: hunter2}
    static_configs:
      - targets: ['$secure']
  - job_name: wrong-password
    scheme: https
    tls_config: {ca_file: '$workdir/server.crt', server_name: localhost}
    basic_auth: {username: prometheus, password: hunter3}
    static_configs:
      - targets: ['$secure']
YAML
start_prometheus "$workdir/prometheus.yml" || fail "Prometheus did not start"
echo "Prometheus on ${api#http://}"

# Enough scrapes of both for the rates, and the wrong password's scrape refused.
value() { query "$1" | jq -r '.data.result[0].value[1] // 0'; }
ready=
for _ in $(seq 120); do
  if [ "$(value 'min(count_over_time(telvix_cpu_busy_ratio[5m]))')" -ge 5 ] &&
    [ "$(value 'count(telvix_build_info)')" -eq 2 ] &&
    [ "$(value 'count(up{job="wrong-password"} == 0)')" -eq 1 ]; then
    ready=yes
    break
  fi
  sleep 0.5
done
[ -n "$ready" ] || fail "Prometheus did not scrape both servers (and fail the wrong password): $(query up)"
echo "both scraped; the wrong password is refused"

curl -sf "http://$plain/metrics" >"$workdir/metrics.txt" || fail "GET /metrics failed"

# The host selector lists both.
hosts=$(curl -sf --get --data-urlencode 'match[]=telvix_build_info' "$api/api/v1/label/instance/values" |
  jq -r '.data | sort | join(" ")')
[ "$hosts" = "$(printf '%s\n' "$plain" "$secure" | sort | paste -sd ' ')" ] ||
  fail "the host selector lists '$hosts'"
echo "host selector: $hosts"

queries=$(jq -r '.panels[] | select(.type != "row") | .title as $t | .targets[] | "\($t)\t\(.expr)"' "$dashboard")
[ -n "$queries" ] || fail "no queries in $dashboard"
while IFS=$'\t' read -r title expr; do
  promql=${expr//\$__rate_interval/15s}
  promql=${promql//\$host/.*}
  answer=$(query "$promql") || fail "$title: the query failed: $promql"
  [ "$(jq -r .status <<<"$answer")" = success ] || fail "$title: $answer"
  instances=$(jq -r '[.data.result[].metric.instance] | unique | length' <<<"$answer")
  missing=
  for name in $(grep -o 'telvix_[a-z_]*' <<<"$promql" | sort -u); do
    grep -q "^$name[{ ]" "$workdir/metrics.txt" || missing+=" $name"
  done
  if [ -n "$missing" ]; then
    echo "$title: ran; no data expected, this machine exports no$missing"
  elif [ "$instances" -eq 2 ]; then
    echo "$title: data from both"
  else
    fail "$title: data from $instances of 2 servers: $promql -> $answer"
  fi
done <<<"$queries"
echo "prometheus_dashboard: every query answered"
