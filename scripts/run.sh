#!/usr/bin/env bash
# Sets up, builds and runs the game: in a window where there is a display, otherwise the
# headless autoplay demo. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p out
# The build's progress goes to stderr, so that stdout is the game's alone.
echo "deadgaze: building in out/build with ${DEADGAZE_JOBS:-$(nproc)} jobs" >&2
scripts/build.sh out/build -DDEADGAZE_TESTS=OFF -DDEADGAZE_BENCH=OFF >&2
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen
fi
exec out/build/app/deadgaze "$@"
