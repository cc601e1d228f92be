#!/usr/bin/env bash
# Measures what Telvix costs while it monitors, side by side in one run with the floor of this
# machine and two peers, each on a private X server of its own:
#   telvix          CPU tab, "Show Per-Core CPU" ticked, monitoring
#   telvix-min      the same, then minimised (a small window manager runs on its server)
#   telvix-settings the same, then the Settings tab shown (no animated widget visible)
#   empty-timer     an empty program of ours that only runs a 33 ms QTimer
#   btop            btop in xterm; its display share is xterm plus the X server
#   gnome-sysmon    GNOME System Monitor on its Resources tab
# After the warm-up (the two-minute histories fill) every program and its display server are
# measured over the same span: CPU share of one core, wake-ups (voluntary context switches) per
# second per thread, and peak resident memory; then the ratios against the empty program and
# the peers.
#
# Usage: bench/measure_overhead.sh [path/to/telvix]
# Default program: build/release/src/telvix, built with the release preset when missing, as is
# build/release/bench/ui/telvix_empty_timer. FILL_SECONDS (default 125) and MEASURE_SECONDS
# (default 60) change the two phases; OVERHEAD_TAB=disks or OVERHEAD_TAB=processes shows that tab
# instead of the CPU tab once Start is pressed in the main Telvix run; the wake-ups per thread
# show whether the tab's collectors run. Needs `scripts/install-deps.sh --peers`.
set -euo pipefail
cd "$(dirname "$0")/.."

fill_seconds=${FILL_SECONDS:-125}
measure_seconds=${MEASURE_SECONDS:-60}
shown_tab=${OVERHEAD_TAB:-cpu}
program=${1:-build/release/src/telvix}
empty=build/release/bench/ui/telvix_empty_timer

tag=measure_overhead
workdir=$(mktemp -d)
# shellcheck source=bench/xvfb_app.sh
source bench/xvfb_app.sh

for tool in btop xterm gnome-system-monitor twm; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh --peers"
done
xvfb_app_program "$program" "${1:-}"
if [ ! -x "$empty" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target telvix_empty_timer
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

declare -A app_of display_of extra_of server_for
names=()

# Starts a private X server from display number $1 on; leaves :N in $server_display and its pid
# in $server_pid.
start_server() {
  local n
  for n in $(seq "$1" $(($1 + 40))); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb-$n.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 50); do DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  server_display=":$n"
}

# name display server-pid command...: runs the program on that server.
run_on() {
  local name=$1 display=$2 server=$3
  shift 3
  DISPLAY=$display "$@" >"$workdir/$name.log" 2>&1 &
  pids+=("$!")
  names+=("$name")
  app_of[$name]=$!
  display_of[$name]=$server
  extra_of[$name]=
  server_for[$name]=$display
}

# name first-display command...: the program on a server of its own.
launch() {
  local name=$1 first=$2
  shift 2
  start_server "$first"
  run_on "$name" "$server_display" "$server_pid" "$@"
}

# Finds the named program's window (title $2) on its server, for click and press_start.
use_window() {
  export DISPLAY=${server_for[$1]}
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" 2>/dev/null | head -1) || true
  [ -n "$window" ] || fail "$1: no window \"$2\"; see $workdir/$1.log"
  sleep 1
}

monitor_per_core() {
  use_window "$1" '^Telvix 2\.0$'
  click "$POS_TAB_CPU"
  click "$POS_CPU_PER_CORE"
  press_start
}

launch telvix 90 "$program"
monitor_per_core telvix
case "$shown_tab" in
  cpu) ;;
  disks) click "$POS_TAB_DISKS" ;;
  processes) click "$POS_TAB_PROCESSES" ;;
  *) fail "OVERHEAD_TAB must be cpu, disks or processes" ;;
esac

launch telvix-settings 130 "$program"
monitor_per_core telvix-settings
click "$POS_TAB_SETTINGS"

# Minimising needs a window manager; the X server has only its built-in font.
start_server 170
printf 'RandomPlacement\nNoTitle\n' >"$workdir/twmrc"
for font in TitleFont ResizeFont MenuFont IconFont IconManagerFont; do
  echo "$font \"fixed\"" >>"$workdir/twmrc"
done
DISPLAY=$server_display twm -f "$workdir/twmrc" >"$workdir/twm.log" 2>&1 &
pids+=("$!")
run_on telvix-min "$server_display" "$server_pid" "$program"
monitor_per_core telvix-min
xdotool windowminimize --sync "$window"
xprop -id "$window" WM_STATE | grep -q 'window state: Iconic' || fail "telvix-min: the window did not minimise"

launch empty-timer 210 "$empty"

# btop is measured as the program, xterm with the X server as its display.
launch btop 250 xterm -geometry 120x40 -e btop
sleep 2
terminal=${app_of[btop]}
app_of[btop]=$(pgrep -P "$terminal" -x btop || true)
[ -n "${app_of[btop]}" ] || fail "btop did not start in xterm; see $workdir/btop.log"
extra_of[btop]=$terminal

# Opens on the Resources tab through a settings file of its own (clicks from the X test
# extension do not reach its header bar without a desktop session).
mkdir -p "$workdir/gsm/glib-2.0/settings"
printf "[org/gnome/gnome-system-monitor]\ncurrent-tab='resources'\n" >"$workdir/gsm/glib-2.0/settings/keyfile"
launch gnome-sysmon 290 env XDG_CONFIG_HOME="$workdir/gsm" GSETTINGS_BACKEND=keyfile gnome-system-monitor
use_window gnome-sysmon '^System Monitor$'

echo "Warming up for ${fill_seconds} s (the histories fill; Telvix shows the ${shown_tab} tab)..."
sleep "$fill_seconds"

ticks() { [ -r "/proc/$1/stat" ] && sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }' || echo 0; }
# tid comm voluntary-switches, one line per thread
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    [ -r "$task/status" ] || continue
    awk -v tid="${task##*/}" '/^Name:/ { $1 = ""; name = substr($0, 2) } /^voluntary_ctxt_switches:/ { v = $2 }
      END { gsub(/ /, "_", name); print tid, name, v }' "$task/status"
  done
}

declare -A start_app start_display
for name in "${names[@]}"; do
  start_app[$name]=$(ticks "${app_of[$name]}")
  d=$(ticks "${display_of[$name]}")
  [ -n "${extra_of[$name]}" ] && d=$((d + $(ticks "${extra_of[$name]}")))
  start_display[$name]=$d
  switches "${app_of[$name]}" >"$workdir/$name.switches.start"
done
start_ns=$(date +%s%N)
sleep "$measure_seconds"
end_ns=$(date +%s%N)

hz=$(getconf CLK_TCK)
seconds=$(awk -v ns="$((end_ns - start_ns))" 'BEGIN { print ns / 1e9 }')
printf '\nOver %.0f s, shares of one core:\n' "$seconds"
printf '%-17s %8s %9s %8s %10s %9s\n' program own display total "wakeups/s" "peak MiB"
declare -A total_of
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
  awk -v n="$name" -v a="$app" -v d="$display" -v hz="$hz" -v s="$seconds" -v w="$wakeups" -v k="$hwm" 'BEGIN {
    printf "%-17s %7.2f%% %8.2f%% %7.2f%% %10.1f %9.1f\n", n, 100 * a / hz / s, 100 * d / hz / s,
      100 * (a + d) / hz / s, w / s, k / 1024 }'
done

printf '\nWake-ups per second per thread:\n'
for name in "${names[@]}"; do
  awk -v n="$name" -v s="$seconds" 'NR == FNR { seen[$1] = $3; next }
    { rate[$2] += ($3 - seen[$1]) / s }
    END { line = n ":"; for (t in rate) if (rate[t] >= 0.05) line = line sprintf(" %s %.1f", t, rate[t]); print line }' \
    "$workdir/$name.switches.start" "$workdir/$name.switches.end"
done

printf '\nRatios of totals (own + display):\n'
ratio() { awk -v a="${total_of[$1]}" -v b="${total_of[$2]}" -v l="$1 / $2" 'BEGIN { printf "  %-28s %s\n", l, (b > 0 ? sprintf("%.2f", a / b) : "n/a") }'; }
ratio telvix empty-timer
ratio telvix btop
ratio telvix gnome-sysmon
ratio telvix-min telvix
ratio telvix-settings telvix

use_window telvix '^Telvix 2\.0$'
import -window "$window" "$workdir/window.png"
use_window gnome-sysmon '^System Monitor$'
import -window "$window" "$workdir/gnome-sysmon.png"
echo "Screenshots at the end: $workdir/window.png, $workdir/gnome-sysmon.png"
