#!/usr/bin/env bash
# Builds the web version and serves it on http://127.0.0.1:8080 (with the headers its threads
# need). Open that address in a browser; for a phone on the same network, serve on every
# address with --host 0.0.0.0 and open http://THIS-MACHINE'S-ADDRESS:8080 on the phone.
#   scripts/run-web.sh [--build-only] [--host HOST] [--port PORT]
# --build-only builds and prints the folder to serve as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
host=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
  --build-only) build_only=1 ;;
  --host) host="${2:?--host needs an address}"; shift ;;
  --port) port="${2:?--port needs a number}"; shift ;;
  *) echo "run-web: unknown option $1 (see the top of scripts/run-web.sh)" >&2; exit 2 ;;
  esac
  shift
done
scripts/setup.sh >&2
folder="$(scripts/web/build.sh out/web | tail -1)"
if [ "$build_only" -eq 1 ]; then
  echo "$folder"
  exit 0
fi
echo "run-web: open http://$host:$port/ (Ctrl-C stops)" >&2
exec python3 scripts/web/serve.py "$folder" --host "$host" --port "$port"
