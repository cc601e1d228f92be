#!/usr/bin/env bash
# Soak run: starts Telvix on a private X server, ticks "Show Per-Core CPU" in Settings, presses
# Start, then starts logging with a 1 s interval, and leaves it running. Every SAMPLE_SECONDS
# (default 60) it records the process's resident memory, threads and open file descriptors; at the
# end it prints a summary (growth per snapshot counted from the first period on, after start-up)
# and keeps a screenshot whose header shows the exact snapshot count.
#
# Usage: bench/soak.sh [seconds]   (default 3600)
# The program is build/release/src/telvix (PROGRAM overrides it), built with the release preset
# when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-3600}
sample_seconds=${SAMPLE_SECONDS:-60}
program=${PROGRAM:-build/release/src/telvix}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
if [ -z "${PROGRAM:-}" ] && [ ! -x "$program" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target telvix
fi
[ -x "$program" ] || { echo "soak: no program at $program" >&2; exit 1; }

display=
for n in $(seq 140 180); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "soak: no free X display number" >&2; exit 1; }

workdir=$(mktemp -d /tmp/telvix-soak.XXXXXX)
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
[ -n "$window" ] || { echo "soak: the window did not appear; see $workdir/telvix.log" >&2; exit 1; }
sleep 1

# Window-relative positions of the 820x860 window's controls with Debian's default fonts.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
# A hash of one window area, to confirm that a click changed what it should.
area() { import -window "$window" -crop "$1" -depth 8 rgb:- | md5sum; }
fail() {
  import -window "$window" "$workdir/window.png"
  echo "soak: $1; see $workdir/window.png" >&2
  exit 1
}

click 523 75 # Settings tab
before=$(area 14x14+20+275)
click 27 282 # Show Per-Core CPU
[ "$(area 14x14+20+275)" != "$before" ] || fail "Show Per-Core CPU did not tick"

click 414 32 # Start
lamp=$(import -window "$window" -crop 1x1+25+32 -depth 8 txt:- | tail -1 | grep -o '#[0-9A-Fa-f]\{6\}')
[ "$lamp" = "#00FFC6" ] || fail "Start did not take (lamp $lamp)"

click 128 75  # Logging tab
click 400 219 # Interval entry
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 1
before=$(area 120x16+20+152)
click 70 331 # Start Logging
start_s=$(date +%s)
[ "$(area 120x16+20+152)" != "$before" ] || fail "Start Logging did not change the logging status"
import -window "$window" "$workdir/start.png"

samples=$workdir/samples.tsv
printf 'elapsed_s\trss_kib\tthreads\tfds\n' >"$samples"
sample() {
  [ -d "/proc/$app_pid" ] || { echo "soak: the program ended early; see $workdir/telvix.log" >&2; exit 1; }
  local rss threads fds
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status")
  fds=$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  printf '%s\t%s\t%s\t%s\n' "$(($(date +%s) - start_s))" "$rss" "$threads" "$fds" | tee -a "$samples"
}

echo "Soak of pid $app_pid for ${duration} s on $display; samples every ${sample_seconds} s in $samples"
sample
while :; do
  left=$((start_s + duration - $(date +%s)))
  ((left > 0)) || break
  sleep $((left < sample_seconds ? left : sample_seconds))
  sample
done

import -window "$window" "$workdir/end.png"
import -window "$window" -crop 820x30+0+17 "$workdir/end_header.png"
hwm_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$app_pid/status")
awk -F'\t' -v hwm="$hwm_kib" -v header="$workdir/end_header.png" '
  NR == 2 { t0 = $1; r0 = $2; th0 = $3; f0 = $4 }
  NR == 3 { tw = $1; rw = $2; thw = $3; fw = $4 }
  NR > 1 { t1 = $1; r1 = $2; th1 = $3; f1 = $4; if ($2 > rmax) rmax = $2 }
  END {
    if (NR < 4) { print "soak: too short for a summary; see the samples above"; exit }
    # "Run snapshot immediately on start" plus one capture per second.
    snaps = t1 + 1
    printf "\n%-30s %10s %14s %10s\n", "", "start", "after " tw " s", "end"
    printf "%-30s %10.1f %14.1f %10.1f\n", "resident memory (VmRSS, MiB)", r0 / 1024, rw / 1024, r1 / 1024
    printf "%-30s %10d %14d %10d\n", "threads", th0, thw, th1
    printf "%-30s %10d %14d %10d\n", "open file descriptors", f0, fw, f1
    printf "\n%-30s %d s\n", "duration", t1
    printf "%-30s ~%d (exact count in %s)\n", "snapshots (1 s interval)", snaps, header
    printf "%-30s %+.2f MiB\n", "RSS growth, start to end", (r1 - r0) / 1024
    # From the first period on, so start-up allocations do not count.
    printf "%-30s %+.0f B\n", "RSS growth per snapshot", (r1 - rw) * 1024 / (t1 - tw)
    printf "%-30s %.1f MiB / %.1f MiB\n", "largest sampled RSS / VmHWM", rmax / 1024, hwm / 1024
  }' "$samples"
