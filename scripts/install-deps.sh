#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Telvix; with --peers also the
# programs bench/measure_overhead.sh and bench/serve_idle.sh measure Telvix against.
# Skips apt entirely when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-websockets-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libsensors-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick
  libqt6svg6 librsvg2-bin desktop-file-utils appstream dpkg-dev file
  locales clang-format
  prometheus curl jq
  libsqlite3-dev libcurl4-openssl-dev
  polkitd pkexec dbus-daemon dbus libxml2-utils dunst
  libcrypt-dev openssl
  faketime
)
if [ "${1:-}" = --peers ]; then
  packages+=(btop gnome-system-monitor xterm twm prometheus-node-exporter)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# One test checks number output under a German locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
