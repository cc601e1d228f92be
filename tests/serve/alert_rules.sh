#!/usr/bin/env bash
# Checks the shipped Prometheus alerting rules with promtool and runs their unit tests
# (tests/serve/alert_rules_test.yml: each rule firing and not firing on input series).
#
# Usage: tests/serve/alert_rules.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

command -v promtool >/dev/null || { echo "alert_rules: promtool is missing (scripts/install-deps.sh)" >&2; exit 1; }
promtool check rules data/prometheus/telvix-alerts.yml
# Rule files in the test file are named relative to it.
(cd tests/serve && promtool test rules alert_rules_test.yml)
