#!/bin/sh
# Sends SIGINT and SIGTERM to each headless mode while it runs, and checks that it stops on its
# own within a few seconds: exit status 128 + the signal, the stop in the log, the settings
# store closed (no journal left beside it).
# usage: stop-on-signal.sh DEADGAZE WORKDIR
set -u
dg="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
export DEADGAZE_DATA_DIR="$work/data" DEADGAZE_CACHE_DIR="$work/cache"
failed=0
for sig in INT TERM; do
  case $sig in INT) want=130 ;; TERM) want=143 ;; esac
  for mode in play autoplay run; do
    case $mode in
      play) args="play --headless --scene sample --seconds 80000" ;;
      autoplay) args="autoplay --headless --seconds 80000" ;;
      run) args="run --headless --scene sample --frames 2000000000" ;;
    esac
    log="$work/$mode-$sig.log"
    # shellcheck disable=SC2086
    "$dg" $args --log "$log" >/dev/null 2>&1 &
    pid=$!
    # Give the mode time to load and run frames (the demo logs as it goes; play of the sample
    # scene logs nothing until it stops).
    n=0
    while [ ! -s "$log" ] && [ $n -lt 15 ]; do sleep 0.1; n=$((n + 1)); done
    sleep 0.5
    kill -"$sig" "$pid"
    # It must end by itself; after 20 s it is killed and the case fails.
    n=0
    while kill -0 "$pid" 2>/dev/null && [ $n -lt 200 ]; do sleep 0.1; n=$((n + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"
      echo "FAIL $mode SIG$sig: still running"
      failed=1
    fi
    wait "$pid"
    rc=$?
    if [ "$rc" -ne "$want" ]; then
      echo "FAIL $mode SIG$sig: exit $rc, expected $want"
      failed=1
    elif ! grep -q "stopped by signal" "$log"; then
      echo "FAIL $mode SIG$sig: the log does not say it stopped"
      failed=1
    elif [ -e "$work/data/settings.db-journal" ]; then
      echo "FAIL $mode SIG$sig: the settings store was left open"
      failed=1
    else
      echo "ok $mode SIG$sig: exit $rc"
    fi
  done
done
exit $failed
