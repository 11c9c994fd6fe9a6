#!/usr/bin/env bash
# The main job: builds what is missing and runs the sample on the runner.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target velmora_runner >/dev/null
exec build/release/bin/velmora run --demo --fixed-step 0.05 "$@"
