#!/usr/bin/env bash
# Installs the Debian packages the web build needs (as scripts/setup.sh does for the desktop):
# emscripten, the tools that unpack and prepare Debian's source packages, Python for the page's
# server, npm for the browser tests' two packages, and chromium to run those tests. Installs
# only what is missing; can be run again at any time.
set -euo pipefail

packages=(
  emscripten          # the compiler (and Node, which it runs)
  dpkg-dev            # dpkg-source: unpacks the libraries' source packages
  tcl                 # SQLite's source generates its single-file form with tclsh
  python3             # scripts/web/serve.py
  chromium            # the browser tests (headless, SwiftShader's WebGL2)
)
# npm comes with Debian's nodejs as its own package, or inside another nodejs build.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "web setup: all ${#packages[@]} packages are installed"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "web setup: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
echo "web setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "web setup: done"
