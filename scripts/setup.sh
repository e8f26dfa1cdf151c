#!/usr/bin/env bash
# Installs the Debian packages that deadgaze needs to build, test and run. Installs only what
# is missing, asks no questions, and can be run again at any time.
set -euo pipefail

# Each line names what uses it.
packages=(
  build-essential cmake pkg-config # the build
  libbullet-dev                    # engine/physics
  librecast-dev                    # engine/nav
  libsdl2-dev libepoxy-dev         # engine/render: the window, the GL context, GL calls
  libegl1 libgl1 libgles2 libegl-mesa0 libgl1-mesa-dri # GL at run time, headless included (tests)
  libstb-dev zlib1g-dev            # engine/terrain, engine/render, tools: PNG files
  libfreetype-dev                  # engine/render: text
  libopenal-dev libvorbis-dev      # engine/audio
  libcurl4-openssl-dev libssl-dev libcpp-httplib-dev # engine/bundles
  libsqlite3-dev                   # engine/store
  libtinygltf-dev                  # engine/render: glTF models; tests/tools
  nlohmann-json3-dev libglm-dev    # engine/core
  libgtest-dev libgmock-dev        # tests
  libbenchmark-dev                 # bench
  clang libclang-rt-dev            # scripts/fuzz.sh: libFuzzer
  dpkg-dev file                    # the Debian package (CPack's dependency scan)
  # The web build (scripts/run-web.sh, the test command's web stage): the compiler, what
  # prepares the libraries' Debian source packages (dpkg-source, SQLite's tclsh), the page's
  # server, and the browser of its tests (headless, SwiftShader's WebGL2).
  emscripten tcl python3 chromium
)
# npm fetches the browser tests' two packages; it comes as Debian's own package or with
# another build of Node.
command -v npm >/dev/null 2>&1 || packages+=(npm)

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
