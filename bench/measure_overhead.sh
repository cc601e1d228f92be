#!/usr/bin/env bash
# Measures what Telvix costs while it monitors, side by side in one run with the floors of this
# machine and two peers, each on a private X server of its own and with a home, settings, state
# and cache folder of its own (nothing of the user's history or settings leaks in):
#   telvix          CPU tab, "Show Per-Core CPU" ticked, monitoring
#   telvix-min      the same, then minimised (a small window manager runs on its server)
#   telvix-settings the same, then the Settings tab shown (no animated widget visible)
#   empty-timer     an empty program of ours that only runs a 33 ms QTimer
#   repaint-timer   the same program repainting its whole window on every tick
#   strip-timer     the same program moving the edge of a bar by a few pixels on every tick,
#                   repainting only what changed: the least an animation at that rate costs
#   btop            btop in xterm; its display share is xterm plus the X server
#   gnome-sysmon    GNOME System Monitor on its Resources tab
# After the warm-up (the two-minute histories fill) every program and its display server are
# measured over the same span: CPU share of one core, wake-ups (voluntary context switches) per
# second per thread, and peak resident memory (VmHWM); then each total against the floors and
# both peers.
#
# Usage: bench/measure_overhead.sh [path/to/telvix [path/to/another/telvix]]
# A second program runs beside the first as telvix-compare, on the same tab, for an A/B of two
# builds within one run.
# Default program: build/release/src/telvix, built with the release preset when missing, as are
# build/release/bench/ui/telvix_empty_timer and build/release/bench/load/telvix_moving_load.
# FILL_SECONDS (default 125) and MEASURE_SECONDS (default 60) change the two phases;
# OVERHEAD_TAB=disks or OVERHEAD_TAB=processes shows that tab instead of the CPU tab once Start is
# pressed in the main Telvix run; the wake-ups per thread show whether the tab's collectors run.
# MOVING_LOAD=N runs N workers that switch between busy and idle at random for the whole run
# (LOAD_SEED, default 1, makes two runs alike), so that the monitors' views keep changing;
# without it the load is whatever else the machine runs. FIRST_DISPLAY (default 90) is the
# first X display number tried; the servers take the free numbers from there on. PROCESSES=N
# keeps about N processes on the machine for the whole run, most asleep, some waking, ending and
# being replaced (build/release/bench/process/telvix_process_crowd), for OVERHEAD_TAB=processes.
# Needs `scripts/install-deps.sh --peers`.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/thread_counters.sh
source bench/thread_counters.sh

fill_seconds=${FILL_SECONDS:-125}
measure_seconds=${MEASURE_SECONDS:-60}
shown_tab=${OVERHEAD_TAB:-cpu}
moving_load=${MOVING_LOAD:-0}
load_seed=${LOAD_SEED:-1}
next_display=${FIRST_DISPLAY:-90}
program=${1:-build/release/src/telvix}
compared=${2:-}
empty=build/release/bench/ui/telvix_empty_timer
load=build/release/bench/load/telvix_moving_load
processes=${PROCESSES:-0}
crowd=build/release/bench/process/telvix_process_crowd

tag=measure_overhead
workdir=$(mktemp -d)
# shellcheck source=bench/xvfb_app.sh
source bench/xvfb_app.sh

for tool in btop xterm gnome-system-monitor twm; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh --peers"
done
[[ "$moving_load" =~ ^[0-9]+$ ]] || fail "MOVING_LOAD must be a number of workers"
[[ "$processes" =~ ^[0-9]+$ ]] || fail "PROCESSES must be a number of processes"
xvfb_app_program "$program" "${1:-}"
[ -z "$compared" ] || [ -x "$compared" ] || fail "no program at $compared"
if [ ! -x "$empty" ] || [ ! -x "$load" ] || [ ! -x "$crowd" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target telvix_empty_timer telvix_moving_load telvix_process_crowd
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

if ((moving_load > 0)); then
  "$load" "$moving_load" "$load_seed" &
  pids+=("$!")
fi
if ((processes > 0)); then
  "$crowd" "$processes" "$load_seed" 2>"$workdir/crowd.log" &
  pids+=("$!")
  for _ in $(seq 100); do [ -s "$workdir/crowd.log" ] && break; sleep 0.1; done
fi

declare -A app_of display_of extra_of server_for
names=()

# Starts a private X server on the next free display number; leaves :N in $server_display and
# its pid in $server_pid.
start_server() {
  local n=$next_display
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    ((n < next_display + 40)) || fail "no free X display number from $next_display on"
    n=$((n + 1))
  done
  next_display=$((n + 1))
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb-$n.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 50); do DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  server_display=":$n"
}

# name display server-pid command...: runs the program on that server, in folders of its own.
run_on() {
  local name=$1 display=$2 server=$3 home=$workdir/$1
  shift 3
  mkdir -p "$home/home" "$home/config" "$home/state" "$home/cache" "$home/data"
  DISPLAY=$display HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state \
    XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data "$@" >"$workdir/$name.log" 2>&1 &
  pids+=("$!")
  names+=("$name")
  app_of[$name]=$!
  display_of[$name]=$server
  extra_of[$name]=
  server_for[$name]=$display
}

# name command...: the program on a server of its own.
launch() {
  local name=$1
  shift
  start_server
  run_on "$name" "$server_display" "$server_pid" "$@"
}

# Finds the named program's window (title $2) on its server.
use_window() {
  export DISPLAY=${server_for[$1]}
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -1) || true
  [ -n "$window" ] || fail "$1: no window \"$2\"; see $workdir/$1.log"
  sleep 1
}

# name tab: Telvix opens on that tab (by its English title) with "Show Per-Core CPU" ticked,
# through a settings file in its own folder, and starts monitoring at once.
telvix_on() {
  mkdir -p "$workdir/$1/config/telvix"
  printf '[window]\ntab=%s\n\n[cpu]\nshowPerCore=true\n' "$2" >"$workdir/$1/config/telvix/telvix.conf"
}
monitoring() {
  use_window "$1" '^Telvix 2\.0$'
  expect_running
}

case "$shown_tab" in
  cpu) main_tab=CPU ;;
  disks) main_tab=Disks ;;
  processes) main_tab=Processes ;;
  *) fail "OVERHEAD_TAB must be cpu, disks or processes" ;;
esac
telvix_on telvix "$main_tab"
launch telvix "$program" --start
monitoring telvix

if [ -n "$compared" ]; then
  telvix_on telvix-compare "$main_tab"
  launch telvix-compare "$compared" --start
  monitoring telvix-compare
fi

telvix_on telvix-settings Settings
launch telvix-settings "$program" --start
monitoring telvix-settings

# Minimising needs a window manager; the X server has only its built-in font.
start_server
printf 'RandomPlacement\nNoTitle\n' >"$workdir/twmrc"
for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
  echo "$font \"fixed\"" >>"$workdir/twmrc"
done
DISPLAY=$server_display twm -f "$workdir/twmrc" >"$workdir/twm.log" 2>&1 &
pids+=("$!")
twm_pid=$!
telvix_on telvix-min CPU
run_on telvix-min "$server_display" "$server_pid" "$program" --start
extra_of[telvix-min]=$twm_pid
monitoring telvix-min
xdotool windowminimize --sync "$window"
xprop -id "$window" WM_STATE | grep -q 'window state: Iconic' || fail "telvix-min: the window did not minimise"

launch empty-timer "$empty"
launch repaint-timer "$empty" --repaint
launch strip-timer "$empty" --strip

# btop is measured as the program, xterm with the X server as its display.
launch btop xterm -geometry 120x40 -e btop
sleep 2
terminal=${app_of[btop]}
app_of[btop]=$(pgrep -P "$terminal" -x btop || true)
[ -n "${app_of[btop]}" ] || fail "btop did not start in xterm; see $workdir/btop.log"
extra_of[btop]=$terminal

# Opens on the Resources tab through a settings file in its own folder (clicks from the X test
# extension do not reach its header bar without a desktop session).
mkdir -p "$workdir/gnome-sysmon/config/glib-2.0/settings"
printf "[org/gnome/gnome-system-monitor]\ncurrent-tab='resources'\n" \
  >"$workdir/gnome-sysmon/config/glib-2.0/settings/keyfile"
launch gnome-sysmon env GSETTINGS_BACKEND=keyfile gnome-system-monitor
use_window gnome-sysmon '^System Monitor$'

echo "Warming up for ${fill_seconds} s (the histories fill; Telvix shows the ${shown_tab} tab)..."
sleep "$fill_seconds"

declare -A start_app start_display
for name in "${names[@]}"; do
  start_app[$name]=$(ticks "${app_of[$name]}")
  d=$(ticks "${display_of[$name]}")
  [ -n "${extra_of[$name]}" ] && d=$((d + $(ticks "${extra_of[$name]}")))
  start_display[$name]=$d
  switches "${app_of[$name]}" >"$workdir/$name.switches.start"
done
# The machine's busy share every half second while measuring: a load that others hold at 100 %
# does not move, and a run under it flatters every program that rests while nothing changes.
watch_load() {
  local previous now
  previous=$(head -1 /proc/stat)
  while sleep 0.5; do
    now=$(head -1 /proc/stat)
    awk -v a="$previous" -v b="$now" 'BEGIN { split(a, x); split(b, y)
      for (i = 2; i <= 9; i++) { d = y[i] - x[i]; total += d; if (i != 5 && i != 6) busy += d }
      if (total > 0) print 100 * busy / total }'
    previous=$now
  done >"$workdir/busy"
}
watch_load &
watcher=$!
pids+=("$watcher")
start_ns=$(date +%s%N)
sleep "$measure_seconds"
end_ns=$(date +%s%N)
kill "$watcher"

hz=$(getconf CLK_TCK)
seconds=$(awk -v ns="$((end_ns - start_ns))" 'BEGIN { print ns / 1e9 }')
if ((moving_load > 0)); then
  load_text="a moving load of $moving_load workers (seed $load_seed)"
else
  load_text="no load of its own"
fi
if ((processes > 0)); then load_text="$load_text, about $processes processes"; fi
declare -A total_of row_of
for name in "${names[@]}"; do
  app=$(($(ticks "${app_of[$name]}") - start_app[$name]))
  d=$(ticks "${display_of[$name]}")
  [ -n "${extra_of[$name]}" ] && d=$((d + $(ticks "${extra_of[$name]}")))
  display=$((d - start_display[$name]))
  switches "${app_of[$name]}" >"$workdir/$name.switches.end"
  wakeups=$(awk 'NR == FNR { seen[$1] = $3; next } { total += $3 - seen[$1] } END { print total }' \
    "$workdir/$name.switches.start" "$workdir/$name.switches.end")
  hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/${app_of[$name]}/status")
  total_of[$name]=$(awk -v a="$app" -v d="$display" -v hz="$hz" -v s="$seconds" 'BEGIN { print 100 * (a + d) / hz / s }')
  row_of[$name]=$(awk -v n="$name" -v a="$app" -v d="$display" -v hz="$hz" -v s="$seconds" -v w="$wakeups" -v k="$hwm" 'BEGIN {
    printf "%-16s %6.2f%% %7.2f%% %6.2f%% %9.1f %8.1f", n, 100 * a / hz / s, 100 * d / hz / s,
      100 * (a + d) / hz / s, w / s, k / 1024 }')
done

# Each total (own + display) against the three floors and both peers.
ratio() { awk -v a="${total_of[$1]}" -v b="${total_of[$2]}" 'BEGIN { printf " %8s", (b > 0 ? sprintf("%.2f", a / b) : "n/a") }'; }
printf '\nOver %.0f s with %s (load average %s), shares of one core:\n' \
  "$seconds" "$load_text" "$(cut -d' ' -f1-3 /proc/loadavg)"
awk 'NR > 1 { step += ($1 > last ? $1 - last : last - $1) } { sum += $1; last = $1
    if (NR == 1 || $1 < low) low = $1; if (NR == 1 || $1 > high) high = $1 }
  END { if (NR > 1) printf "The machine was busy %.0f-%.0f %% (mean %.0f %%); its load moved %.1f points a half second on average.\n",
    low, high, sum / NR, step / (NR - 1) }' "$workdir/busy"
printf '%-16s %7s %8s %7s %9s %8s %8s %8s %8s %8s %8s\n' program own display total wakeups/s "peak MiB" \
  /empty /repaint /strip /btop /gnome
for name in "${names[@]}"; do
  printf '%s' "${row_of[$name]}"
  for floor in empty-timer repaint-timer strip-timer btop gnome-sysmon; do ratio "$name" "$floor"; done
  printf '\n'
done

printf '\nWake-ups per second per thread:\n'
for name in "${names[@]}"; do
  awk -v n="$name" -v s="$seconds" 'NR == FNR { seen[$1] = $3; next }
    { rate[$2] += ($3 - seen[$1]) / s }
    END { line = n ":"; for (t in rate) if (rate[t] >= 0.05) line = line sprintf(" %s %.1f", t, rate[t]); print line }' \
    "$workdir/$name.switches.start" "$workdir/$name.switches.end"
done

use_window telvix '^Telvix 2\.0$'
import -window "$window" "$workdir/window.png"
use_window gnome-sysmon '^System Monitor$'
import -window "$window" "$workdir/gnome-sysmon.png"
echo "Screenshots at the end: $workdir/window.png, $workdir/gnome-sysmon.png"
