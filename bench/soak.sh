#!/usr/bin/env bash
# Soak run: starts Telvix on a private X server with "Show Per-Core CPU" on and the Logging tab
# shown (through its settings file), presses Start, then starts logging with a 1 s interval, and
# leaves it running. Every SAMPLE_SECONDS (default 60) it records the process's resident memory,
# threads and open file descriptors; at the end it prints a summary (growth per snapshot counted
# from the first period on, after start-up) and keeps a screenshot whose header shows the exact
# snapshot count.
#
# Usage: bench/soak.sh [seconds]   (default 3600)
# The program is build/release/src/telvix (PROGRAM overrides it), built with the release preset
# when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-3600}
sample_seconds=${SAMPLE_SECONDS:-60}
program=${PROGRAM:-build/release/src/telvix}

tag=soak
workdir=$(mktemp -d /tmp/telvix-soak.XXXXXX)
# shellcheck source=bench/xvfb_app.sh
source bench/xvfb_app.sh
xvfb_app_program "$program" "${PROGRAM:-}"
# Set through the settings file: the tab bar scrolls at the window's width, so clicks on the
# later tabs would land on whatever has scrolled there.
mkdir -p "$workdir/config/telvix"
printf '[window]\ntab=loggingTab\n\n[cpu]\nshowPerCore=true\n' >"$workdir/config/telvix/telvix.conf"
xvfb_app_start "$program" 140

press_start
click "$POS_INTERVAL_ENTRY"
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 1
click_changing "$POS_START_LOGGING" "$AREA_LOGGING_STATUS" "Start Logging"
start_s=$(date +%s)
import -window "$window" "$workdir/start.png"

samples=$workdir/samples.tsv
printf 'elapsed_s\trss_kib\tthreads\tfds\n' >"$samples"
sample() {
  [ -d "/proc/$app_pid" ] || fail "the program ended early; see $workdir/telvix.log"
  local rss threads fds
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app_pid/status")
  fds=$(find "/proc/$app_pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
  printf '%s\t%s\t%s\t%s\n' "$(($(date +%s) - start_s))" "$rss" "$threads" "$fds" | tee -a "$samples"
}

echo "Soak of pid $app_pid for ${duration} s on $DISPLAY; samples every ${sample_seconds} s in $samples"
sample
while :; do
  left=$((start_s + duration - $(date +%s)))
  ((left > 0)) || break
  sleep $((left < sample_seconds ? left : sample_seconds))
  sample
done

import -window "$window" "$workdir/end.png"
import -window "$window" -crop "$AREA_HEADER" "$workdir/end_header.png"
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
