#!/usr/bin/env bash
# Installs the Debian packages that deadgaze needs to build, test and run. Installs only what
# is missing, asks no questions, and can be run again at any time.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libbullet-dev librecast-dev
  libsdl2-dev libepoxy-dev libegl-dev libgles-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libstb-dev libfreetype-dev libvorbis-dev libopenal-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libsqlite3-dev nlohmann-json3-dev libglm-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  fonts-dejavu-core
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done"
