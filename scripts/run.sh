#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it on the workstation named by
# RUDOZ_WORKSTATION (the bundled healthy server workstation when unset). Without a display it
# prints the console report instead of opening the window; arguments go to the console report
# (for example --test-connect).
#
# A bundled workstation (unset, or a folder of examples/workstations/) is run from a fresh copy of
# the build's copy of it, which holds the database programs and databases the build adds: what the
# tool writes (its fixes) and what the engine it starts writes (its server log) never pile up.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
given="${RUDOZ_WORKSTATION:-}"
if [ -n "$given" ]; then given="$(cd "$given" && pwd)"; fi
cd "$root"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
bin="$root/build/release/bin"
bundled=""
if [ -z "$given" ]; then
  bundled="$bin/workstations/server"
elif [ "$(dirname "$given")" = "$root/examples/workstations" ]; then
  bundled="$bin/workstations/$(basename "$given")"
fi
if [ -n "$bundled" ]; then
  copy="$(mktemp -d)"
  trap 'rm -rf "$copy"' EXIT
  cp -a "$bundled/." "$copy/"
  export RUDOZ_WORKSTATION="$copy"
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ $# -eq 0 ]; then
  "$bin/rudoz-conntest"
else
  "$bin/rudoz-conntest-report" "$@"
fi
