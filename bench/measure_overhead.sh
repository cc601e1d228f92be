#!/usr/bin/env bash
# Measures what Telvix itself costs while it monitors: starts it on a private X server, ticks
# "Show Per-Core CPU", presses Start and shows the CPU tab, lets the two-minute histories fill,
# then reports its CPU share of one core over a minute and its peak resident memory.
#
# Usage: bench/measure_overhead.sh [path/to/telvix]
# Default program: build/release/src/telvix, built with the release preset when missing.
# FILL_SECONDS (default 125) and MEASURE_SECONDS (default 60) change the two phases;
# OVERHEAD_TAB=disks or OVERHEAD_TAB=processes shows that tab instead of the CPU tab once Start is
# pressed; the threads line shows whether the tab's collectors run.
set -euo pipefail
cd "$(dirname "$0")/.."

fill_seconds=${FILL_SECONDS:-125}
measure_seconds=${MEASURE_SECONDS:-60}
shown_tab=${OVERHEAD_TAB:-cpu}
program=${1:-build/release/src/telvix}

tag=measure_overhead
workdir=$(mktemp -d)
# shellcheck source=bench/xvfb_app.sh
source bench/xvfb_app.sh
xvfb_app_program "$program" "${1:-}"
xvfb_app_start "$program" 90

click "$POS_TAB_CPU"
click "$POS_CPU_PER_CORE"
press_start
case "$shown_tab" in
  cpu) ;;
  disks) click "$POS_TAB_DISKS" ;;
  processes) click "$POS_TAB_PROCESSES" ;;
  *) fail "OVERHEAD_TAB must be cpu, disks or processes" ;;
esac

echo "Monitoring with per-core bars, showing the ${shown_tab} tab; filling the histories for ${fill_seconds} s..."
sleep "$fill_seconds"

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$measure_seconds"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
threads=$(find "/proc/$app_pid/task" -mindepth 1 -maxdepth 1 | wc -l)
import -window "$window" "$workdir/window.png"

awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v ns="$((end_ns - start_ns))" -v kib="$hwm_kib" 'BEGIN {
  printf "CPU share of one core: %.2f %% (over %.0f s)\n", 100 * t / hz / (ns / 1e9), ns / 1e9
  printf "Peak resident memory (VmHWM): %.1f MiB\n", kib / 1024
}'
echo "Threads at the end: $threads"
echo "Screenshot of the window at the end: $workdir/window.png"
