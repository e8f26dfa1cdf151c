#!/usr/bin/env bash
# How the level plays for each bot: seeds 1..8 on each rig (--move-mode 1, the gaze rig, and 2,
# the joystick rig) for each bot (perfect, human), headless and fast, DEADGAZE_JOBS runs at
# once. Prints one row a run (seed, rig, bot, outcome, game seconds, kills, lowest health),
# then for each rig and bot the wins and the median lowest health over the wins. A benchmark,
# not a test: it fails only when a run cannot be played (no executable, a fault, a crash).
#
#   scripts/bot-table.sh [BUILD_DIR]     (default out/build, built first if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-out/build}"
jobs="${DEADGAZE_JOBS:-$(nproc)}"
seeds="${DEADGAZE_BOT_SEEDS:-1 2 3 4 5 6 7 8}"
if [ ! -x "$build/app/deadgaze" ]; then
  scripts/build.sh "$build" -DDEADGAZE_TESTS=OFF -DDEADGAZE_BENCH=OFF >/dev/null
fi
exe="$(cd "$build/app" && pwd)/deadgaze"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ALSOFT_LOGLEVEL=0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run: its closing line into its own file, named by seed, rig and bot.
play() {
  local seed="$1" rig="$2" bot="$3"
  # Each run keeps its settings and log to itself, as on a fresh install.
  mkdir -p "$work/data-$seed-$rig-$bot"
  "$exe" autoplay --headless --fast --seed "$seed" --move-mode "$rig" --bot "$bot" \
    --data-dir "$work/data-$seed-$rig-$bot" --log "$work/log-$seed-$rig-$bot" \
    >"$work/line-$seed-$rig-$bot" 2>/dev/null || echo "exit=$?" >>"$work/line-$seed-$rig-$bot"
}
export -f play
export exe work

for bot in perfect human; do
  for rig in 1 2; do
    for seed in $seeds; do
      echo "$seed $rig $bot"
    done
  done
done | xargs -P "$jobs" -n 3 bash -c 'play "$@"' _

# Reads key=value from a closing line.
field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p" <<<"$2"; }

failed=0
printf '%-5s %-8s %-8s %-8s %8s %6s %7s\n' seed rig bot outcome seconds kills lowest
for bot in perfect human; do
  for rig in 1 2; do
    name=$([ "$rig" = 1 ] && echo gaze || echo joystick)
    for seed in $seeds; do
      line="$(grep '^autoplay:' "$work/line-$seed-$rig-$bot" || true)"
      if [ -z "$line" ] || grep -q '^exit=' "$work/line-$seed-$rig-$bot"; then
        printf '%-5s %-8s %-8s %s\n' "$seed" "$name" "$bot" "no closing line or a failed exit"
        failed=1
        continue
      fi
      printf '%-5s %-8s %-8s %-8s %8s %6s %7s\n' "$seed" "$name" "$bot" \
        "$(field outcome "$line")" "$(field seconds "$line")" "$(field kills "$line")" \
        "$(field lowest "$line")"
      echo "$name $bot $(field outcome "$line") $(field lowest "$line")" >>"$work/rows"
    done
  done
done

echo
printf '%-8s %-8s %6s %22s\n' rig bot wins "median lowest (wins)"
for bot in perfect human; do
  for name in gaze joystick; do
    total=$(awk -v r="$name" -v b="$bot" '$1==r && $2==b' "$work/rows" 2>/dev/null | wc -l)
    wins=$(awk -v r="$name" -v b="$bot" '$1==r && $2==b && $3=="won"' "$work/rows" 2>/dev/null |
      wc -l)
    median=$(awk -v r="$name" -v b="$bot" '$1==r && $2==b && $3=="won" {print $4}' \
      "$work/rows" 2>/dev/null | sort -n | awk '{v[NR]=$1} END {
        if (NR == 0) print "-"; else if (NR % 2) print v[(NR+1)/2];
        else print (v[NR/2] + v[NR/2+1]) / 2 }')
    printf '%-8s %-8s %3s/%-2s %22s\n' "$name" "$bot" "$wins" "$total" "$median"
  done
done
exit "$failed"
