#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs the demo application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
demo=build/release/apps/demo/zorva_demo
if [ -x "$demo" ]; then
  exec "$demo" "$@"
fi
echo "Built the class library. The demo application arrives with the first components;"
echo "until then 'scripts/test.sh' shows what works."
