#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer + UBSan) and runs each for a bounded
# time, DEADGAZE_FUZZ_JOBS (default 2) side by side:
#   scripts/fuzz.sh [SECONDS_EACH [TARGET...]]     (default: 300 s each, every target)
# Each starts from the shipped assets (and the small seeds in tests/fixtures) and keeps what it
# learnt in out/fuzz/corpus/TARGET. An input that crashes a reader is written to
# tests/fixtures/fuzz/TARGET/, where the regression test (tests/fuzz) runs it in every build
# from then on; the run then fails. The last lines say how many inputs each target ran.
# DEADGAZE_FUZZ_SEED fixes the fuzzers' random seed (the tests do, so that a run on a slower
# machine tries a prefix of what a run elsewhere tried); unset or 0, each run picks its own.
# DEADGAZE_WERROR=ON (as scripts/test.sh sets it) builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(scene clip wav ogg heightmap navcache font model bundle texture recording)
jobs="${DEADGAZE_FUZZ_JOBS:-2}"
build=out/build-fuzz
work=out/fuzz

echo "fuzz: building in $build"
mkdir -p out
cmake --preset fuzz -S . -B "$build" -DDEADGAZE_WERROR="${DEADGAZE_WERROR:-OFF}" \
  >"$build.configure.log" 2>&1 || {
  cat "$build.configure.log" >&2
  exit 1
}
cmake --build "$build" -j "$jobs" --target fuzz_all

# The seeds: copies of the shipped data, so the fuzzers never write into the asset folder.
seed() {
  local target="$1"
  shift
  mkdir -p "$work/corpus/$target"
  for from in "$@"; do
    [ -e "$from" ] && find "$from" -type f -exec cp -n {} "$work/corpus/$target/" \;
  done
  return 0
}
rm -rf "$work/generated"
"$build/fuzz/fuzz_seeds" "$work/generated" assets
seed scene assets/scenes assets/templates
seed clip assets/clips -name '*.json'
seed wav assets/sounds
seed ogg tests/fixtures/audio/tone-mono.ogg tests/fixtures/audio/tone-stereo.ogg
seed heightmap tests/fixtures/terrain
seed navcache "$work/generated/navcache" assets/nav
seed font assets/fonts/DejaVuSans.ttf
seed model assets/models tests/fixtures/fuzz/model
seed bundle "$work/generated/bundle"
seed texture assets/textures/screen.png assets/ui/raindrop.png assets/bundles/moregames/pictures
seed recording tests/fixtures/replay/run.rec
find "$work/corpus/clip" -type f ! -name '*.json' -delete

# The longest input each mutates: a little above its largest seed.
max_len() {
  case "$1" in
    scene) echo 131072 ;; clip) echo 16384 ;; wav) echo 65536 ;; ogg) echo 16384 ;;
    heightmap) echo 4096 ;; navcache) echo 600000 ;; font) echo 800000 ;;
    model) echo 200000 ;; bundle) echo 65536 ;; texture) echo 16384 ;;
    recording) echo 32768 ;;
  esac
}

run() {
  local target="$1"
  mkdir -p "tests/fixtures/fuzz/$target"
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 LSAN_OPTIONS=suppressions=tests/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="$(max_len "$target")" -seed="${DEADGAZE_FUZZ_SEED:-0}" -print_final_stats=1 \
    -artifact_prefix="tests/fixtures/fuzz/$target/" "$work/corpus/$target" \
    >"$work/$target.log" 2>&1
}

status=0
running=0
declare -A pids
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run "$t" &
  pids[$t]=$!
  running=$((running + 1))
done
for t in "${targets[@]}"; do
  rc=0
  wait "${pids[$t]}" || rc=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$' || echo 0)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $t: ${runs:-0} inputs in ${seconds} s, no fault"
  else
    status=1
    echo "fuzz: $t: FAULT after ${runs:-?} inputs (log: $work/$t.log); the input is kept in tests/fixtures/fuzz/$t/"
    grep -m1 -E "ERROR|runtime error|SUMMARY" "$work/$t.log" || true
  fi
done
exit $status
