#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks that apt can satisfy what it depends on,
# unpacks it into a scratch root and runs the unpacked game's headless demo for a few seconds
# from a folder outside the checkout, with a home of its own. Nothing is installed on the
# machine. usage: scripts/test-package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "$1")"

rm -f "$build"/deadgaze_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || {
  cat "$build/cpack.log" >&2
  exit 1
}
deb=$(echo "$build"/deadgaze_*.deb)
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

# Every dependency must be one apt can give (a simulation: nothing changes).
apt-get install --simulate --no-install-recommends -q "$deb" >"$build/apt-simulate.log" 2>&1 || {
  cat "$build/apt-simulate.log" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
mkdir -p "$scratch/run" "$scratch/home"
for f in usr/bin/deadgaze usr/share/deadgaze/scenes/CountrySide.scene.json \
  usr/share/applications/deadgaze.desktop usr/share/icons/hicolor/256x256/apps/deadgaze.png \
  usr/share/doc/deadgaze/copyright; do
  [ -e "$scratch/root/$f" ] || {
    echo "package: $f is missing" >&2
    exit 1
  }
done

# The demo as a user without a display starts it: no command, screenshots under the state folder.
(cd "$scratch/run" && env -i PATH=/usr/bin:/bin HOME="$scratch/home" SDL_VIDEODRIVER=offscreen \
  ALSOFT_DRIVERS=null "$scratch/root/usr/bin/deadgaze" --seconds 4) | tee "$scratch/out.txt"
grep -q "^autoplay: seconds=4.0 .*faults=0 outcome=" "$scratch/out.txt"
ls "$scratch/home/.local/state/deadgaze/shots/run-0001/"*.png >/dev/null
[ -s "$scratch/home/.local/state/deadgaze/deadgaze.log" ]
echo "package: the unpacked game ran its demo from outside the checkout"
