#!/usr/bin/env bash
# How often Telvix wakes while it monitors with the History tab in front, beside the same program
# with the Settings tab in front (a still tab, the floor), each on a private X server of its own,
# with folders of its own and all in one run. Give two programs (before and after a change) to
# measure both side by side. After FILL_SECONDS (default 75: the first minute is stored and
# drawn), over MEASURE_SECONDS (default 120, two stored minutes): wake-ups (voluntary context
# switches) per second in all and per thread name, every context switch per second as perf
# counts them (threads that came and went included; when perf is there), and the CPU share of
# one core. HISTORY_FILE seeds every run's history with a copy of that file, so the graphs have
# bands to draw.
#
# Usage: bench/measure_wakeups.sh [path/to/telvix ...]   (default build/release/src/telvix)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/thread_counters.sh
source bench/thread_counters.sh

fill_seconds=${FILL_SECONDS:-75}
measure_seconds=${MEASURE_SECONDS:-120}
[ $# -gt 0 ] || set -- build/release/src/telvix
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "measure_wakeups: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
workdir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

declare -A app_of
names=()
display=50
# name program tab: the program monitoring (--start) with that tab in front.
launch() {
  local name=$1 program=$2 tab=$3
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb-$display.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 50); do DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  mkdir -p "$workdir/$name/config/telvix" "$workdir/$name/state/telvix"
  printf '[window]\ntab=%s\n' "$tab" >"$workdir/$name/config/telvix/telvix.conf"
  [ -z "${HISTORY_FILE:-}" ] || cp "$HISTORY_FILE" "$workdir/$name/state/telvix/history.sqlite"
  DISPLAY=":$display" XDG_CONFIG_HOME="$workdir/$name/config" XDG_STATE_HOME="$workdir/$name/state" \
    "$program" --start >"$workdir/$name.log" 2>&1 &
  pids+=("$!")
  app_of[$name]=$!
  names+=("$name")
  display=$((display + 1))
}

n=0
for program in "$@"; do
  n=$((n + 1))
  [ -x "$program" ] || { echo "measure_wakeups: no program at $program" >&2; exit 1; }
  launch "$n-history" "$program" History
  launch "$n-settings" "$program" Settings
done

echo "Warming up for ${fill_seconds} s..."
sleep "$fill_seconds"

declare -A ticks0
perf_pids=()
for name in "${names[@]}"; do
  ticks0[$name]=$(ticks "${app_of[$name]}")
  switches "${app_of[$name]}" >"$workdir/$name.start"
  if command -v perf >/dev/null; then
    perf stat -x, -e context-switches -p "${app_of[$name]}" -o "$workdir/$name.perf" -- sleep "$measure_seconds" 2>/dev/null &
    perf_pids+=("$!")
  fi
done
sleep "$measure_seconds"
for pid in "${perf_pids[@]}"; do wait "$pid" || true; done

hz=$(getconf CLK_TCK)
printf '\nOver %d s, monitoring:\n' "$measure_seconds"
printf '%-12s %10s %14s %8s   %s\n' run "wakeups/s" "switches/s" "CPU" "wake-ups per second by thread"
for name in "${names[@]}"; do
  switches "${app_of[$name]}" >"$workdir/$name.end"
  all=n/a
  [ -s "$workdir/$name.perf" ] && all=$(awk -F, -v s="$measure_seconds" '/context-switches/ { printf "%.1f", $1 / s }' "$workdir/$name.perf")
  cpu=$(awk -v a="${ticks0[$name]}" -v b="$(ticks "${app_of[$name]}")" -v hz="$hz" -v s="$measure_seconds" 'BEGIN { printf "%.2f%%", 100 * (b - a) / hz / s }')
  awk -v n="$name" -v s="$measure_seconds" -v all="$all" -v cpu="$cpu" 'NR == FNR { seen[$1] = $3; next }
    { d = $3 - ($1 in seen ? seen[$1] : 0); total += d; rate[$2] += d / s }
    END { line = ""; for (t in rate) if (rate[t] >= 0.05) line = line sprintf(" %s %.1f", t, rate[t])
      printf "%-12s %10.1f %14s %8s  %s\n", n, total / s, all, cpu, line }' "$workdir/$name.start" "$workdir/$name.end"
done
