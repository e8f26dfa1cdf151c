#!/usr/bin/env bash
# The web stage of the tests: the libraries (cached after the first time), the game's wasm
# build, and the browser tests in Debian's chromium, headless. Each part's CPU time is printed
# (user and system seconds of this script's children).
#   scripts/web/test.sh NATIVE_BUILD_DIR    (for its packed bundle, which the tests serve)
set -euo pipefail
cd "$(dirname "$0")/../.."
native="${1:-out/build}"
jobs="${DEADGAZE_JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/lib/nodejs:/usr/share/nodejs}"
timesfile="$(mktemp)"
trap 'rm -f "$timesfile"' EXIT
cpu() { # cpu LABEL: the children's CPU seconds since the last call (chromium's own: see the tests)
  local now
  times >"$timesfile"  # in this shell: a command substitution would count its own subshell
  now="$(tail -1 "$timesfile" | awk '{ gsub(/[ms]/, " "); split($0, a, " "); print a[1] * 60 + a[2] + a[3] * 60 + a[4] }')"
  awk -v label="$1" -v now="$now" -v last="${cpu_last:-0}" 'BEGIN { printf "web test: %s took %.1f CPU-seconds\n", label, now - last }'
  cpu_last="$now"
}
scripts/setup.sh
DEADGAZE_JOBS="$jobs" scripts/web/deps.sh >/dev/null
cpu "the libraries"
folder="$(DEADGAZE_JOBS="$jobs" scripts/web/build.sh out/web 2>out/web.build.log | tail -1)" || {
  tail -40 out/web.build.log >&2
  exit 1
}
cpu "the wasm build"
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
# The float maths table in the browser build's wasm, under Node.
node --no-experimental-fetch out/web/tests/engine/maths/float_maths_check.js
DEADGAZE_WEB_DIR="$folder" DEADGAZE_BUNDLE="$native/bundles/moregames.bundle" \
  DEADGAZE_NATIVE="$native/app/deadgaze" node --test --test-reporter=spec web/tests/browser.test.mjs
cpu "the browser tests"
