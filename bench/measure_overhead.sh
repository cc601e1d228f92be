#!/usr/bin/env bash
# Measures what Telvix itself costs while it monitors: starts it on a private X server, ticks
# "Show Per-Core CPU", presses Start and shows the CPU tab, lets the two-minute histories fill,
# then reports its CPU share of one core over a minute and its peak resident memory.
#
# Usage: bench/measure_overhead.sh [path/to/telvix]
# Default program: build/release/src/telvix, built with the release preset when missing.
# FILL_SECONDS (default 125) and MEASURE_SECONDS (default 60) change the two phases.
# TAB=processes measures with the Processes tab shown instead of the CPU tab; the threads line
# shows whether the process collector runs (one thread more while its tab is shown).
set -euo pipefail
cd "$(dirname "$0")/.."

fill_seconds=${FILL_SECONDS:-125}
measure_seconds=${MEASURE_SECONDS:-60}
program=${1:-build/release/src/telvix}
tab=${TAB:-cpu}
case "$tab" in
  cpu | processes) ;;
  *) echo "measure_overhead: TAB must be cpu or processes" >&2; exit 2 ;;
esac

tag=measure_overhead
workdir=$(mktemp -d)
# shellcheck source=bench/xvfb_app.sh
source bench/xvfb_app.sh
xvfb_app_program "$program" "${1:-}"
xvfb_app_start "$program" 90

click "$POS_TAB_CPU"
click "$POS_CPU_PER_CORE"
press_start
if [ "$tab" = processes ]; then click "$POS_TAB_PROCESSES"; fi

echo "Monitoring with per-core bars, the $tab tab shown; filling the histories for ${fill_seconds} s..."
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
