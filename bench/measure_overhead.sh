#!/usr/bin/env bash
# Measures what Telvix itself costs while it monitors: starts it on a private X server, ticks
# "Show Per-Core CPU", presses Start and shows the CPU tab, lets the two-minute histories fill,
# then reports its CPU share of one core over a minute and its peak resident memory.
#
# Usage: bench/measure_overhead.sh [path/to/telvix]
# Default program: build/release/src/telvix, built with the release preset when missing.
# FILL_SECONDS (default 125) and MEASURE_SECONDS (default 60) change the two phases.
set -euo pipefail
cd "$(dirname "$0")/.."

fill_seconds=${FILL_SECONDS:-125}
measure_seconds=${MEASURE_SECONDS:-60}
program=${1:-build/release/src/telvix}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "measure_overhead: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
if [ "$#" -eq 0 ] && [ ! -x "$program" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target telvix
fi
[ -x "$program" ] || { echo "measure_overhead: no program at $program" >&2; exit 1; }

display=
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "measure_overhead: no free X display number" >&2; exit 1; }

workdir=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$program" >"$workdir/telvix.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Telvix 2\.0$' | head -1) || true
[ -n "$window" ] || { echo "measure_overhead: the window did not appear; see $workdir/telvix.log" >&2; exit 1; }
sleep 1

# Window-relative positions of the 820x860 window's controls with Debian's default fonts.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
click 194 75   # CPU tab
click 28 319   # Show Per-Core CPU
click 414 32   # Start

lamp=$(import -window "$window" -crop 1x1+25+32 -depth 8 txt:- | tail -1 | grep -o '#[0-9A-Fa-f]\{6\}')
if [ "$lamp" != "#00FFC6" ]; then
  import -window "$window" "$workdir/window.png"
  echo "measure_overhead: Start did not take (lamp $lamp); see $workdir/window.png" >&2
  exit 1
fi

echo "Monitoring with per-core bars on the CPU tab; filling the histories for ${fill_seconds} s..."
sleep "$fill_seconds"

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$measure_seconds"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
import -window "$window" "$workdir/window.png"

awk -v t="$((end_ticks - start_ticks))" -v hz="$hz" -v ns="$((end_ns - start_ns))" -v kib="$hwm_kib" 'BEGIN {
  printf "CPU share of one core: %.2f %% (over %.0f s)\n", 100 * t / hz / (ns / 1e9), ns / 1e9
  printf "Peak resident memory (VmHWM): %.1f MiB\n", kib / 1024
}'
echo "Screenshot of the window at the end: $workdir/window.png"
