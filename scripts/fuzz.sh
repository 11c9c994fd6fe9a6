#!/usr/bin/env bash
# Runs every libFuzzer target for a share of a time budget, starting from its committed corpus.
#   scripts/fuzz.sh [total seconds, default 150]
# Builds the fuzz preset's targets first (clang, the code under test instrumented). New inputs
# go to build/fuzz/found/<target>/, never into the committed corpora; a crash, a leak, a
# time-out or running out of memory fails the run and names the input that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."

total=${1:-150}
jobs=${VELMORA_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target fuzz_targets

build=build/fuzz/fuzz
mapfile -t targets < build/fuzz/fuzz/targets.txt
share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
failed=()
for line in "${targets[@]}"; do
  read -r target corpus <<<"$line"
  found=build/fuzz/found/$target
  artifacts=build/fuzz/artifacts/$target
  rm -rf "$artifacts"
  mkdir -p "$found" "$artifacts"
  log=$artifacts/fuzz.log
  echo "== fuzz $target: ${share}s"
  if ! "$build/$target" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "$found" "$corpus" >"$log" 2>&1; then
    grep -E "^==[0-9]+==ERROR|^SUMMARY|ERROR: libFuzzer|Test unit written|deadly signal|timeout" "$log" | head -20 || true
    inputs=$(find "$artifacts" -type f ! -name fuzz.log | sort)
    echo "fuzz: $target failed; the input that failed it: ${inputs:-(none written, see $log)}"
    echo "      replay: $build/$target <input>; full log: $log"
    failed+=("$target")
  else
    edges=$(sed -nE 's/^INFO: Loaded 1 modules +\(([0-9]+) inline 8-bit counters.*/\1/p' "$log" | head -1)
    runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log" | head -1)
    echo "   ${runs:-?} inputs run, ${edges:-?} edges instrumented"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} target(s) failed: ${failed[*]}"
  exit 1
fi
