#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only what is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libluajit-5.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  rapidjson-dev lzma-dev libsqlite3-dev
  xz-utils liblzma-dev binutils python3
  zlib1g-dev libssl-dev
  libcurl4-openssl-dev
  clang libclang-rt-dev
  lua-cjson
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
