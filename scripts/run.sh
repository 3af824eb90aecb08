#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it on the workstation named by
# RUDOZ_WORKSTATION (the bundled healthy server workstation when unset). Without a display it
# prints the console report instead of opening the window.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin="$root/build/release/bin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/rudoz-conntest"
else
  exec "$bin/rudoz-conntest-report"
fi
