#!/usr/bin/env bash
# Installs what is missing, checks the layout of every C++ file, builds everything with warnings
# as errors and runs every test, then builds the Windows report and checks it under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh
scripts/check-format.sh
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset ci --no-tests=error
# The Windows build of everything without a window, and its check under Wine against the
# workstation-folder reports of the build above.
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"
scripts/test-windows.sh
