#!/usr/bin/env bash
# Configures and builds one build directory: scripts/build.sh DIR [cmake options...], from the
# configure preset DEADGAZE_PRESET (CMakePresets.json: default, asan, fuzz; "default" unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
shift
jobs="${DEADGAZE_JOBS:-$(nproc)}"
mkdir -p "$(dirname "$dir")"
cmake --preset "${DEADGAZE_PRESET:-default}" -S . -B "$dir" "$@" >"$dir.configure.log" 2>&1 || {
  cat "$dir.configure.log" >&2
  exit 1
}
cmake --build "$dir" -j "$jobs"
