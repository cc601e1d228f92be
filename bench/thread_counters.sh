# shellcheck shell=bash
# Sourced by the scripts that measure running programs: what the kernel counts of a process.

# Clock ticks on a CPU (user + system) of process $1 so far; 0 once it has ended.
ticks() { [ -r "/proc/$1/stat" ] && sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }' || echo 0; }

# tid name voluntary-switches, one line per thread of process $1
switches() {
  local task
  for task in /proc/"$1"/task/*; do
    [ -r "$task/status" ] || continue
    awk -v tid="${task##*/}" '/^Name:/ { $1 = ""; name = substr($0, 2) } /^voluntary_ctxt_switches:/ { v = $2 }
      END { gsub(/ /, "_", name); print tid, name, v }' "$task/status"
  done
}
