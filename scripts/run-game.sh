#!/usr/bin/env bash
# The main job: builds the tools and the runner, packs the sample game (resource version 1) into
# an application package, publishes version 1 and a patched version 2 on a local patch server, and
# runs the package: its update scene offers version 2 and the runner presses the prompt's confirm
# button, the bar fills and the game loads "Main", boots every manager and plays the scripted
# play-through, which ends the run, drawing headless and writing screenshots of the update prompt,
# the download, the login screen, the shop and the farm to build/sample/screenshots/. Extra
# arguments go to the runner (e.g. --window).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target velmora_runner velmora_pack velmora_patch >/dev/null
bin="$root/build/release/bin"

out="$root/build/sample"
# The player's saves (the town, the play count) carry over to the next run; everything else,
# the installed update included, starts afresh. Delete build/sample to start over.
saves="$out/writable/velmora/default"
kept="$root/build/sample-saves"
rm -rf "$kept"
if [ -d "$saves" ]; then mv "$saves" "$kept"; fi
rm -rf "$out"
mkdir -p "$out"
if [ -d "$kept" ]; then mkdir -p "$(dirname "$saves")" && mv "$kept" "$saves"; fi
echo "== packing the sample game (resource version 1) into $out/v1/sample.apk"
"$bin/velmora-pack" build -q game -o "$out/v1" --package sample.apk
echo "== packing resource version 2 (game/ with game/patches/v2 laid over it)"
cp -r game "$out/src-v2"
rm -rf "$out/src-v2/patches"
cp -r game/patches/v2/. "$out/src-v2/"
"$bin/velmora-pack" build -q "$out/src-v2" -o "$out/v2"

v1=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["resVersion"])' game/pack.json)
v2=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["resVersion"])' game/patches/v2/pack.json)
echo "== publishing $v1 and $v2 and running the package"
exec scripts/patch-loop.sh "$out/v1/GameRes" "$v1" "$out/v2/GameRes" "$v2" \
  "$bin/velmora" run "$out/v1/sample.apk" --writable "$out/writable" --fixed-step 0.02 --frames 5000 --accept-update \
  --input "$root/game/input/playthrough.jsonl" --screenshot-dir "$out/screenshots" --update-screenshots \
  --sdk "$root/game/sdk/emulator.json" "$@"
