# shellcheck shell=bash
# Sourced by the scripts that measure the real program under a private X server: starts Xvfb and
# Telvix, finds the window and drives it by clicks. Callers set `tag` (their name, for messages)
# and `workdir` first.

# Window-relative positions in the 820x860 window with Debian's default fonts.
# shellcheck disable=SC2034 # used by the scripts that source this file
readonly POS_START_BTN="421 36"
readonly POS_INTERVAL_ENTRY="400 227"
readonly POS_START_LOGGING="78 343"
readonly AREA_LOGGING_STATUS="120x16+20+160"
readonly PIXEL_LAMP="1x1+25+36"
readonly AREA_HEADER="820x30+0+21"

xvfb_pid=
app_pid=
window=

xvfb_app_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

fail() {
  [ -n "$window" ] && import -window "$window" "$workdir/window.png" 2>/dev/null && set -- "$1; see $workdir/window.png"
  echo "$tag: $1" >&2
  exit 1
}

# Builds the release program when the caller did not name one and it is missing.
xvfb_app_program() {
  local program=$1 named=$2
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh"
  done
  if [ -z "$named" ] && [ ! -x "$program" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target telvix
  fi
  [ -x "$program" ] || fail "no program at $program"
}

# Starts a private X server on the first free display from $2 on, then the program.
xvfb_app_start() {
  local program=$1 first=$2 display=
  for n in $(seq "$first" $((first + 40))); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free X display number"
  trap xvfb_app_cleanup EXIT
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  # A settings file and a history of its own, so every run starts from the window's defaults.
  XDG_CONFIG_HOME="$workdir/config" XDG_STATE_HOME="$workdir/state" "$program" >"$workdir/telvix.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Telvix 2\.0$' | head -1) || true
  [ -n "$window" ] || fail "the window did not appear; see $workdir/telvix.log"
  sleep 1
}

click() {
  # shellcheck disable=SC2086 # a position is two words
  xdotool mousemove --window "$window" $1 click 1
  sleep 0.5
}

# A hash of one window area, to confirm that a click changed what it should.
area() { import -window "$window" -crop "$1" -depth 8 rgb:- | md5sum; }

click_changing() {
  local position=$1 watched=$2 what=$3 before
  before=$(area "$watched")
  click "$position"
  [ "$(area "$watched")" != "$before" ] || fail "$what did not take"
}

# Whether the header's lamp shows a running session.
expect_running() {
  local lamp
  lamp=$(import -window "$window" -crop "$PIXEL_LAMP" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-Fa-f]\{6\}')
  [ "$lamp" = "#00FFC6" ] || fail "monitoring did not start (lamp $lamp)"
}

press_start() {
  click "$POS_START_BTN"
  expect_running
}
