#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts Telvix.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); run it from a desktop session." >&2
  exit 1
fi

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target telvix
exec build/release/src/telvix
