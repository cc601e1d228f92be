#!/usr/bin/env bash
# Runs a command beside a polkit daemon of its own: in a private mount namespace, with a system
# bus of its own at the usual socket, polkit's actions and rules taken from the two folders
# given, and a user "telvix-polkit-test" added to the namespace's /etc/passwd. Nothing of the
# machine's own bus, polkit or users is touched.
#
#   scripts/private-polkit.sh ACTIONS_DIR RULES_DIR COMMAND [ARG...]
#
# Where that cannot be set up (not root, no polkitd or dbus-daemon, no namespaces), COMMAND
# runs anyway, with TELVIX_POLKIT_SKIP saying why; with the daemon ready it runs with
# TELVIX_PRIVATE_POLKIT=1. The exit status is COMMAND's.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 ACTIONS_DIR RULES_DIR COMMAND [ARG...]" >&2; exit 2; }
actions=$(realpath "$1")
rules=$(realpath "$2")
shift 2

polkitd=/usr/lib/polkit-1/polkitd
if [ "$(id -u)" -ne 0 ]; then
  TELVIX_POLKIT_SKIP="needs root to run polkitd on a bus of its own" exec "$@"
fi
for program in "$polkitd" "$(command -v dbus-daemon || true)" "$(command -v pkexec || true)"; do
  if [ -z "$program" ] || [ ! -x "$program" ]; then
    TELVIX_POLKIT_SKIP="polkitd, dbus-daemon and pkexec are needed (scripts/install-deps.sh)" exec "$@"
  fi
done

if [ "${TELVIX_IN_PRIVATE_NAMESPACE:-}" != 1 ]; then
  if ! unshare --mount --propagation private true 2>/dev/null; then
    TELVIX_POLKIT_SKIP="cannot make a private mount namespace here" exec "$@"
  fi
  TELVIX_IN_PRIVATE_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$actions" "$rules" "$@"
fi

# From here on, in the namespace: every mount goes when its last process does.
scratch=$(mktemp -d /tmp/telvix-polkit-XXXXXX)
bus=
daemon=
cleanup() {
  [ -z "$daemon" ] || kill "$daemon" 2>/dev/null || true
  [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

empty=$scratch/empty
mkdir -p "$empty"
cp /etc/passwd "$scratch/passwd"
cp /etc/group "$scratch/group"
echo 'telvix-polkit-test:x:64990:64990:polkit test user:/nonexistent:/usr/sbin/nologin' >>"$scratch/passwd"
echo 'telvix-polkit-test:x:64990:' >>"$scratch/group"
chmod 644 "$scratch/passwd" "$scratch/group"
mount --bind "$scratch/passwd" /etc/passwd
mount --bind "$scratch/group" /etc/group
mount --bind "$actions" /usr/share/polkit-1/actions
mount --bind "$rules" /etc/polkit-1/rules.d
mount --bind "$empty" /usr/share/polkit-1/rules.d
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/dbus

cat >"$scratch/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$scratch/bus.conf" --nofork >"$scratch/bus.log" 2>&1 &
bus=$!
for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
"$polkitd" --no-debug >"$scratch/polkitd.log" 2>&1 &
daemon=$!
ready=
for _ in $(seq 100); do
  if pkaction >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.05
done
if [ -z "$ready" ]; then
  reason="polkitd did not start: $(tr '\n' ' ' <"$scratch/polkitd.log" | cut -c1-200)"
  TELVIX_POLKIT_SKIP="$reason" "$@"
  exit $?
fi
status=0
TELVIX_PRIVATE_POLKIT=1 "$@" || status=$?
exit $status
