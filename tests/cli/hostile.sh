#!/bin/bash
# Hostile files, devices and signals against the executable: each case must end by itself
# within a few seconds with the exit status and the one line it promises, and leave what it
# found where and as it was.
# usage: hostile.sh DEADGAZE WORKDIR
set -u
dg="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
export DEADGAZE_DATA_DIR="$work/data" DEADGAZE_CACHE_DIR="$work/cache" XDG_STATE_HOME="$work/state"
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

# Runs the program with a time limit; its console in $out, its status in $rc.
run() {
  out=$(timeout -s KILL 20 "$dg" "$@" 2>&1)
  rc=$?
}
expect() {  # NAME WANTED-STATUS REGEX
  if [ "$rc" -ne "$2" ]; then
    fail "$1: exit $rc, expected $2: $out"
  elif ! printf '%s\n' "$out" | grep -Eq -- "$3"; then
    fail "$1: no \"$3\" in: $out"
  else
    echo "ok $1"
  fi
}

# The log: anything but a regular file at --log is left alone, said once, exit 2 in every
# mode; so is a log that cannot be written at all.
echo keep >"$work/precious"
mkfifo "$work/fifo.log"
ln -s "$work/precious" "$work/link.log"
ln -s /dev/null "$work/null.log"
mkdir "$work/folder.log"
for mode in run play autoplay; do
  case $mode in
    run) args="run --headless --scene sample --frames 2" ;;
    play) args="play --headless --scene sample --seconds 0.05" ;;
    autoplay) args="autoplay --headless --seconds 0.05" ;;
  esac
  for log in fifo.log link.log null.log folder.log nowhere/x.log; do
    # shellcheck disable=SC2086
    run $args --log "$work/$log"
    expect "$mode --log $log" 2 "cannot write the log to $work/$log"
    lines=$(printf '%s\n' "$out" | grep -c "cannot write the log")
    [ "$lines" -eq 1 ] || fail "$mode --log $log: said $lines times"
    [ -e "$work/$log.1" ] || [ -L "$work/$log.1" ] && fail "$mode --log $log: rotated away"
  done
done
[ -p "$work/fifo.log" ] && [ -L "$work/link.log" ] && [ -L "$work/null.log" ] &&
  [ -d "$work/folder.log" ] && [ "$(cat "$work/precious")" = keep ] ||
  fail "a thing at the log's path was changed"
[ -c /dev/null ] || fail "/dev/null is gone"

# A recording goes into a regular file only: a FIFO or a link at --record is refused at once.
for rec in fifo.log link.log; do
  run play --headless --scene sample --seconds 0.05 --record "$work/$rec"
  expect "--record $rec" 2 "cannot record to $work/$rec"
done
[ -p "$work/fifo.log" ] && [ "$(cat "$work/precious")" = keep ] ||
  fail "a recording went into a FIFO or through a link"

# A log the file system refuses (here the file size limit) is said once on the console.
out=$(trap '' XFSZ; ulimit -f 0; timeout -s KILL 20 "$dg" run --headless --scene sample \
  --frames 2 --log "$work/full.log" 2>&1)
rc=$?
expect "a full log" 0 "log: cannot write the log to $work/full.log \(File too large\)"
[ "$(printf '%s\n' "$out" | grep -c "cannot write the log")" -eq 1 ] || fail "full log said twice"

# Screenshots: each run into a folder of its own, made by the run; a link or FIFO an older
# layout left in the folder is never opened; the count is what was written.
shots="$work/shots"
mkdir -p "$shots"
ln -s "$work/precious" "$shots/shot-0001.png"
mkfifo "$shots/shot-0002.png"
mkdir "$shots/run-0001"  # taken by someone else: passed by
for n in 2 3; do
  run play --headless --scene sample --seconds 0.1 --shot-every 0.05 --shots "$shots"
  expect "shots run $n" 0 "screenshots: 4 in $shots/run-000$n"
  count=$(find "$shots/run-000$n" -name 'shot-*.png' -type f | wc -l)
  [ "$count" -eq 4 ] || fail "shots run $n: $count files"
done
[ "$(cat "$work/precious")" = keep ] && [ -p "$shots/shot-0002.png" ] ||
  fail "a screenshot went through a link or a FIFO"
[ -z "$(ls -A "$shots/run-0001")" ] || fail "a run wrote into a folder it did not make"
# Every shot refused by the file system: none is counted, each failure is said.
out=$(trap '' XFSZ; ulimit -f 0; timeout -s KILL 20 "$dg" play --headless --scene sample \
  --seconds 0.1 --shot-every 0.05 --shots "$shots" --log "$work/shots.log" 2>&1)
rc=$?
expect "shots refused" 0 "screenshots: 0 in $shots/run-0004"
[ "$(printf '%s\n' "$out" | grep -c "screenshot failed: .*File too large")" -eq 4 ] ||
  fail "shots refused: each failure not said: $out"
[ -z "$(ls -A "$shots/run-0004")" ] || fail "shots refused: a part file was left"

# check says what a path is instead of opening it.
mkfifo "$work/fifo.scene.json"
run check "$work"
expect "check a folder" 2 "$work is a folder, not a file"
run check /dev/zero
expect "check /dev/zero" 2 "/dev/zero is a device, not a file"
run check "$work/fifo.scene.json"
expect "check a FIFO" 2 "fifo.scene.json is a FIFO, not a file"

# Packing a folder with a link that loops: one line, exit 1.
mkdir -p "$work/pack/templates"
ln -s loop "$work/pack/templates/loop"
run bundle pack "$work/pack" "$work/out.bundle"
expect "pack a loop" 1 "loop: .*(symbolic links|Too many levels)"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "pack a loop: more than one line: $out"

# The server: a FIFO and /dev/zero named like bundles are refused at once, and a signal
# stops it with 128 + the signal.
mkdir -p "$work/served"
mkfifo "$work/served/fifo.bundle"
ln -s /dev/zero "$work/served/zero.bundle"
for sig in INT TERM; do
  case $sig in INT) want=130 ;; TERM) want=143 ;; esac
  # Any free port: the server names the one it took. Each server writes a file of its own: the
  # shell truncates a redirection only once the background job runs, so a shared file could
  # still show the last server's "serving" to the wait below.
  said="$work/serve-$sig.out"
  "$dg" bundle serve "$work/served" --port 0 >"$said" 2>&1 &
  pid=$!
  n=0
  # A busy machine may take a while to start it: up to a minute.
  while ! grep -q serving "$said" && kill -0 "$pid" 2>/dev/null && [ $n -lt 600 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  grep -q serving "$said" || fail "serve SIG$sig: never started: $(cat "$said")"
  port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$said")
  for name in fifo zero; do
    code=$(curl -s -o /dev/null -m 10 -w '%{http_code}' "http://127.0.0.1:$port/$name")
    [ "$code" = 404 ] || fail "serve $name.bundle: HTTP $code"
  done
  kill -"$sig" "$pid"
  n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "serve SIG$sig: still running"
  fi
  wait "$pid"
  rc=$?
  [ "$rc" -eq "$want" ] && echo "ok serve SIG$sig" || fail "serve SIG$sig: exit $rc, expected $want"
done

exit $failed
