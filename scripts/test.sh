#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test in the optimised
# build and under AddressSanitizer + UndefinedBehaviorSanitizer, then fuzzes every fuzz target
# briefly (VELMORA_FUZZ_SECONDS in all, default 150; 0 skips). Warnings are errors here.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=${VELMORA_JOBS:-$(nproc)}
for preset in ${VELMORA_PRESETS:-release asan}; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DVELMORA_WERROR=ON >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs"
done
fuzz_seconds=${VELMORA_FUZZ_SECONDS:-150}
if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== fuzz: ${fuzz_seconds}s over every target"
  VELMORA_JOBS=$jobs scripts/fuzz.sh "$fuzz_seconds"
fi
