#!/usr/bin/env bash
# Publishes two resource builds as a patch tree and serves it on loopback, for trying the update
# loop by hand or from a runner test:
#   scripts/patch-loop.sh <build v1> <res version 1> <build v2> <res version 2> [runner command ...]
# Version 1 is the build shipped in the package, version 2 the patch. With a runner command,
# runs it with "--patch-root <root>" appended while the server is up; otherwise serves until
# interrupted. VELMORA_PATCH_KEY names an Ed25519 private key to sign with; VELMORA_APP_VERSION
# the application version (default 1.0.0).
set -euo pipefail
[ $# -ge 4 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
build1=$1 version1=$2 build2=$3 version2=$4
shift 4
patch_tool="${VELMORA_PATCH_TOOL:-$root_dir/build/release/bin/velmora-patch}"
[ -x "$patch_tool" ] || cmake --build --preset release --target velmora_patch >/dev/null

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

tree="$work/www/zorvakin/patch/test-2"
sign=()
[ -n "${VELMORA_PATCH_KEY:-}" ] && sign=(--sign-key "$VELMORA_PATCH_KEY")
publish() {
  "$patch_tool" --quiet --tree "$tree" --resources "$1" --res-version "$2" \
    --app-version "${VELMORA_APP_VERSION:-1.0.0}" "${sign[@]}"
}
publish "$build1" "$version1"
publish "$build2" "$version2"

mkfifo "$work/port"
python3 "$root_dir/tests/support/patch_server.py" --root "$work/www" >"$work/port" &
server_pid=$!
read -r _ port <"$work/port" || true
[ -n "${port:-}" ] || { echo "patch-loop: the server did not start" >&2; exit 1; }
patch_root="http://127.0.0.1:$port"
echo "patch-loop: serving $tree at $patch_root"

if [ $# -gt 0 ]; then
  "$@" --patch-root "$patch_root"
else
  wait "$server_pid"
fi
