#!/usr/bin/env bash
# Builds the web version into DIR (default out/web): the libraries (scripts/web/deps.sh, cached),
# then the game with emscripten. Prints the folder to serve as its last line.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir="${1:-out/web}"
jobs="${DEADGAZE_JOBS:-$(nproc)}"
# emcc runs its JavaScript tools under Node with Debian's modules (acorn) on this path.
export NODE_PATH="${NODE_PATH:-/usr/lib/nodejs:/usr/share/nodejs}"
prefix="$(DEADGAZE_JOBS="$jobs" scripts/web/deps.sh | tail -1)"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
mkdir -p "$(dirname "$dir")"
# The "web" preset of CMakePresets.json: emscripten's toolchain, a Release build on the prefix.
DEADGAZE_WEB_PREFIX="$prefix" cmake --preset web -S . -B "$dir" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" "${launcher[@]}" >"$dir.configure.log" 2>&1 || {
  cat "$dir.configure.log" >&2
  exit 1
}
cmake --build "$dir" -j "$jobs" >&2
echo "$(cd "$dir/app" && pwd)"
