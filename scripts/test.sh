#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a plain build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the web build in a headless browser (DEADGAZE_SKIP_WEB=1
# leaves that stage out, and says so). Every build here treats warnings as errors. Any failure,
# warning or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs="${DEADGAZE_JOBS:-$(nproc)}"
export DEADGAZE_WERROR=ON  # scripts/fuzz.sh reads it too
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0

echo "test: plain build"
mkdir -p out
scripts/build.sh out/build -DDEADGAZE_WERROR=ON
ctest --preset default -j "$jobs"

echo "test: package"
scripts/test-package.sh out/build

# The sanitizer pass leaves out the range of seeds (label "seeds": eight whole runs of the bot,
# some minutes each under the sanitizers), the human-like bot's runs and the whole runs recorded
# and replayed (label "slow"); the plain pass runs them, and one whole run of the perfect bot
# per rig runs in both.
echo "test: sanitizer build"
DEADGAZE_PRESET=asan scripts/build.sh out/build-asan -DDEADGAZE_WERROR=ON
ctest --preset asan -j "$jobs"
echo "test: fuzzing"
# Each reader of outside data under libFuzzer for a bounded time, two at once: two minutes
# for the eleven of them (20 s each), plus their build.
DEADGAZE_FUZZ_SEED="${DEADGAZE_FUZZ_SEED:-1}" DEADGAZE_FUZZ_JOBS="${DEADGAZE_FUZZ_JOBS:-2}" scripts/fuzz.sh "${DEADGAZE_FUZZ_SECONDS:-20}"
# The browser build and its tests in headless chromium. Left out only when asked, by name.
if [ "${DEADGAZE_SKIP_WEB:-}" = 1 ]; then
  echo "test: web stage SKIPPED (DEADGAZE_SKIP_WEB=1)"
else
  echo "test: web"
  scripts/web/test.sh out/build
fi
echo "test: all passed"
