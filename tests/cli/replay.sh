#!/bin/sh
# Records runs and replays them, as a user would, comparing the replay's log and closing line
# with the recorded run's; a difference names the first line where they part.
# usage: replay.sh DEADGAZE WORKDIR run MOVE_MODE   record a whole bot run on a rig, replay it
#        replay.sh DEADGAZE WORKDIR fixture DIR     replay DIR/run.rec against DIR/run.log and
#                                                  DIR/run.summary (made by
#                                                  scripts/record-replay-fixture.sh)
#        replay.sh DEADGAZE WORKDIR killed          kill -9 a recording run, replay what it left
set -u
dg="$1"
work="$2"
mode="$3"
rm -rf "$work"
mkdir -p "$work"
export DEADGAZE_DATA_DIR="$work/data" DEADGAZE_CACHE_DIR="$work/cache" XDG_STATE_HOME="$work/state"

# Prints the first line where two files part and fails, or passes quietly.
same() {  # WHAT RECORDED REPLAYED
  awk -v what="$1" '
    FILENAME == ARGV[1] { want[FNR] = $0; nw = FNR; next }
    { got[FNR] = $0; ng = FNR }
    END {
      n = nw > ng ? nw : ng
      for (i = 1; i <= n; i++) {
        w = (i in want) ? want[i] : "(it ends)"
        g = (i in got) ? got[i] : "(it ends)"
        if (w != g) {
          printf "%s differs first at line %d:\n  recorded: %s\n  replayed: %s\n", what, i, w, g
          exit 1
        }
      }
    }' "$2" "$3"
}

case "$mode" in
  run)
    rig="$4"
    "$dg" autoplay --headless --fast --move-mode "$rig" --record "$work/run.rec" \
      --log "$work/run.log" >"$work/run.out" 2>/dev/null || { echo "the run failed"; exit 1; }
    "$dg" replay "$work/run.rec" --headless --log "$work/replay.log" >"$work/replay.out" \
      2>"$work/replay.err" || { echo "the replay failed:"; cat "$work/replay.err"; exit 1; }
    same "the log" "$work/run.log" "$work/replay.log" || exit 1
    same "the closing line" "$work/run.out" "$work/replay.out" || exit 1
    echo "replayed: $(tail -n 1 "$work/replay.out") in $(wc -c <"$work/run.rec") bytes"
    ;;
  fixture)
    dir="$4"
    "$dg" replay "$dir/run.rec" --headless --log "$work/replay.log" >"$work/replay.out" \
      2>"$work/replay.err" || { echo "the replay failed:"; cat "$work/replay.err"; exit 1; }
    hint="(a change meant to alter the game's behaviour re-records it: scripts/record-replay-fixture.sh)"
    same "the log" "$dir/run.log" "$work/replay.log" || { echo "$hint"; exit 1; }
    same "the closing line" "$dir/run.summary" "$work/replay.out" || { echo "$hint"; exit 1; }
    echo "replayed: $(tail -n 1 "$work/replay.out")"
    ;;
  killed)
    "$dg" autoplay --headless --fast --record "$work/run.rec" --log "$work/run.log" >/dev/null 2>&1 &
    pid=$!
    n=0
    while ! grep -q "stage level" "$work/run.log" 2>/dev/null && [ $n -lt 300 ]; do
      sleep 0.1
      n=$((n + 1))
    done
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    "$dg" replay "$work/run.rec" --headless --log "$work/replay.log" >"$work/replay.out" \
      2>"$work/replay.err" || { echo "the replay failed:"; cat "$work/replay.err"; exit 1; }
    head -n 1 "$work/replay.err"
    cat "$work/replay.out"
    grep -q "stage level" "$work/replay.log" || { echo "the replay did not reach the level"; exit 1; }
    ;;
  *)
    echo "replay.sh: unknown mode $mode"
    exit 2
    ;;
esac
