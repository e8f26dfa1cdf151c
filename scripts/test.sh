#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a plain build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Every build here treats warnings as errors. Any failure,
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
ctest --test-dir out/build --output-on-failure -j "$jobs"

echo "test: package"
scripts/test-package.sh out/build

# The sanitizer pass leaves out the range of seeds (label "seeds": eight whole runs of the bot,
# some minutes each under the sanitizers) and the human-like bot's runs (label "slow"); the
# plain pass runs them, and one whole run of the perfect bot per rig runs in both.
echo "test: sanitizer build"
scripts/build.sh out/build-asan -DDEADGAZE_WERROR=ON -DDEADGAZE_SANITIZE=ON -DDEADGAZE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir out/build-asan --output-on-failure -j "$jobs" -LE "seeds|slow"
echo "test: fuzzing"
# Each reader of outside data under libFuzzer for a bounded time, two at once: two minutes
# for the eleven of them (20 s each), plus their build.
DEADGAZE_FUZZ_SEED="${DEADGAZE_FUZZ_SEED:-1}" DEADGAZE_FUZZ_JOBS="${DEADGAZE_FUZZ_JOBS:-2}" scripts/fuzz.sh "${DEADGAZE_FUZZ_SECONDS:-20}"
echo "test: all passed"
