#!/usr/bin/env bash
# Installs every Debian package Velmora needs to build, test and run. Idempotent; silent when
# everything is already there.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
  python3 zip unzip curl openssl nginx
  lua5.4 liblua5.4-dev libcurl4-openssl-dev libssl-dev libpcre2-dev libsimdjson-dev
  nlohmann-json3-dev libsqlite3-dev libfreetype-dev libstb-dev libzip-dev libsdl2-dev
  libcli11-dev libfmt-dev liblz4-dev zlib1g-dev libbz2-dev libedit-dev
  libvorbis-dev sox
  libbullet-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libepoxy-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0 libharfbuzz-dev fonts-wqy-microhei
)

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
  $sudo apt-get update -qq
fi
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
