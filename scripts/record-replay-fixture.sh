#!/usr/bin/env bash
# Re-records the replay test's recording (tests/fixtures/replay/): a bot run of 30 seconds from
# the menu into the level, its log and its closing line. Run it when a change is meant to alter
# what the game does, after building:
#   scripts/record-replay-fixture.sh [BUILD_DIR]      (default: out/build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-out/build}"
dg="$build/app/deadgaze"
out=tests/fixtures/replay
[ -x "$dg" ] || { echo "record-replay-fixture: no $dg (build first: scripts/build.sh $build)" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/run.log*  # the log keeps earlier runs beside it; the fixture is the one run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0 DEADGAZE_DATA_DIR="$work/data" \
  DEADGAZE_CACHE_DIR="$work/cache" XDG_STATE_HOME="$work/state" \
  "$dg" autoplay --headless --fast --seconds 30 --seed 1 --move-mode 1 \
  --record "$out/run.rec" --log "$out/run.log" >"$out/run.summary" 2>/dev/null
echo "record-replay-fixture: $(wc -c <"$out/run.rec") bytes, $(wc -l <"$out/run.log") log lines"
cat "$out/run.summary"
