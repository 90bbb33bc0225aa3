#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs the demo application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
# In a window when a display is there; otherwise a scripted tour through the headless
# backend whose screenshots, printout and report land in out/demo.
if [ -n "${DISPLAY:-}" ]; then
  exec build/release/apps/demo/zorva_demo "$@"
fi
exec build/release/apps/demo/zorva_demo --output out/demo "$@"
