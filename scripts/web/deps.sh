#!/usr/bin/env bash
# Builds the web build's libraries with emscripten from Debian's own source packages, into a
# prefix in the cache folder keyed by the packages' versions, and prints that prefix as its last
# line. A second run with the same versions reuses the prefix and builds nothing.
#
# apt runs with private options (its own sources list, state and cache folders), so the
# machine's apt configuration and package lists stay as they are.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
jobs="${DEADGAZE_JOBS:-$(nproc)}"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/deadgaze/web-deps"
packages=(zlib sqlite3 freetype libogg libvorbis bullet recastnavigation libsdl2 nettle)

# The same mirror the system uses, as deb-src lines.
mirror_lines() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] || continue
    case "$f" in
    *.sources)
      awk '
        /^[[:space:]]*$/ { emit(); next }
        /^URIs:/ { uris = $2 } /^Suites:/ { $1 = ""; suites = $0 } /^Components:/ { $1 = ""; comps = $0 }
        function emit() { if (uris ~ /debian/) { n = split(suites, s, " "); for (i = 1; i <= n; i++) print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " uris " " s[i] comps } uris = "" }
        END { emit() }' "$f"
      ;;
    *) grep -E '^deb[[:space:]]' "$f" | grep debian | sed -E 's/^deb /deb-src /' ;;
    esac
  done | grep -E 'deb\.debian\.org|debian' | sort -u
}

apt_dir="$cache/apt"
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/etc/sources.list.d" "$apt_dir/etc/preferences.d"
mirror_lines >"$apt_dir/etc/sources.list"
[ -s "$apt_dir/etc/sources.list" ] || { echo "web-deps: no Debian mirror in /etc/apt" >&2; exit 1; }
apt_opts=(-o "Dir::State=$apt_dir/state" -o "Dir::Cache=$apt_dir/cache"
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_dir/etc/preferences" -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
  -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
# The lists are refreshed once a day at most.
if [ -z "$(find "$apt_dir/state/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null | head -1)" ]; then
  apt-get "${apt_opts[@]}" -q update >&2
fi

versions=()
for p in "${packages[@]}"; do
  v="$(apt-cache "${apt_opts[@]}" showsrc "$p" | awk '/^Package:/{ok=($2=="'"$p"'")} ok&&/^Version:/{print $2}' | sort -V | tail -1)"
  [ -n "$v" ] || { echo "web-deps: no source package $p" >&2; exit 1; }
  versions+=("$p=$v")
done
emver="$(emcc --version | head -1)"
# The recipe's number changes whenever the way a library is built below changes.
recipe=1
key="$(printf '%s\n' "${versions[@]}" "$emver" "recipe $recipe" | sha256sum | cut -c1-16)"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "web-deps: reusing $prefix" >&2
  echo "$prefix"
  exit 0
fi

# An interrupted build keeps the libraries it finished (each has its stamp) and goes on.
src="$cache/src-$key"
mkdir -p "$prefix" "$src"
done_already() { [ -f "$prefix/.built-$1" ]; }
mark() { touch "$prefix/.built-$1"; }
export NODE_PATH="${NODE_PATH:-/usr/lib/nodejs:/usr/share/nodejs}"
# Every library shares the game's memory model: threads (shared memory), the same optimisation.
flags="-O2 -pthread"
export CFLAGS="$flags" CXXFLAGS="$flags"
node="$(command -v node)"
cmake_common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$node" -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW)

fetch() { # fetch PACKAGE -> prints its unpacked folder
  local p="$1"
  rm -rf "${src:?}/$p" "$src/$p"-build "$src/$p"_*
  (cd "$src" && apt-get "${apt_opts[@]}" -q source --only-source --download-only "$p" >&2 &&
    dpkg-source --no-check -x "$(ls "$p"_*.dsc | head -1)" "$p" >&2)
  echo "$src/$p"
}
cmake_build() { # cmake_build SOURCE BUILD [options]
  local s="$1" b="$2"
  shift 2
  emcmake cmake -S "$s" -B "$b" "${cmake_common[@]}" "$@" >"$b.log" 2>&1 || { tail -40 "$b.log" >&2; exit 1; }
  cmake --build "$b" -j "$jobs" >>"$b.log" 2>&1 || { tail -40 "$b.log" >&2; exit 1; }
  cmake --install "$b" >>"$b.log" 2>&1 || { tail -40 "$b.log" >&2; exit 1; }
}

echo "web-deps: building ${versions[*]} into $prefix" >&2

build_zlib() {
  local s c
  s="$(fetch zlib)"
  # Debian's zlib source leaves out the Windows files its CMake list names: compile the
  # library's own sources directly.
  mkdir -p "$src/zlib-build" "$prefix/include" "$prefix/lib"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc $flags -DHAVE_UNISTD_H -c "$s/$c.c" -o "$src/zlib-build/$c.o"
  done
  emar rcs "$prefix/lib/libz.a" "$src"/zlib-build/*.o
  cp "$s/zlib.h" "$s/zconf.h" "$prefix/include/"
}

build_sqlite3() {
  local s
  s="$(fetch sqlite3)"
  # The amalgamation is generated by the source's own build (tclsh) on the host, then compiled.
  (cd "$s" && mkdir -p host && cd host && ../configure >/dev/null 2>&1 && make sqlite3.c >/dev/null 2>&1) ||
    { echo "web-deps: could not make sqlite3.c" >&2; exit 1; }
  mkdir -p "$prefix/include" "$prefix/lib"
  emcc $flags -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 -c "$s/host/sqlite3.c" -o "$src/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$src/sqlite3.o"
  cp "$s/host/sqlite3.h" "$s/host/sqlite3ext.h" "$prefix/include/"
}

build_libogg() {
  # wasm32's type sizes, which CMake's size checks do not find under emscripten.
  local sizes=() v
  for v in INT16_SIZE=2 UINT16_SIZE=2 U_INT16_SIZE=2 INT32_SIZE=4 UINT32_SIZE=4 U_INT32_SIZE=4 \
    INT64_SIZE=8 SHORT_SIZE=2 INT_SIZE=4 LONG_SIZE=4 LONG_LONG_SIZE=8; do
    sizes+=("-D${v}" "-DHAVE_${v%%=*}=TRUE")
  done
  cmake_build "$(fetch libogg)" "$src/libogg-build" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${sizes[@]}"
}

build_libvorbis() {
  cmake_build "$(fetch libvorbis)" "$src/libvorbis-build" -DBUILD_TESTING=OFF
}

build_freetype() {
  cmake_build "$(fetch freetype)" "$src/freetype-build" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}

build_bullet() {
  cmake_build "$(fetch bullet)" "$src/bullet-build" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_DOUBLE_PRECISION=OFF -DUSE_GLUT=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
}

build_recastnavigation() {
  cmake_build "$(fetch recastnavigation)" "$src/recastnavigation-build" -DRECASTNAVIGATION_DEMO=OFF \
    -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
}

build_libsdl2() {
  cmake_build "$(fetch libsdl2)" "$src/libsdl2-build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_THREADS=ON -DSDL_PTHREADS=ON -DSDL_AUDIO=OFF
}

build_nettle() {
  # SHA-256 for the bundles' checks (the desktop takes it from OpenSSL's libcrypto).
  local s
  s="$(fetch nettle)"
  mkdir -p "$src/nettle-build"
  (cd "$src/nettle-build" && emconfigure "$s/configure" --host=wasm32-unknown-emscripten \
    --prefix="$prefix" --disable-shared --enable-static --disable-assembler --disable-public-key \
    --disable-documentation --disable-openssl --disable-fat >"$src/nettle-build.log" 2>&1 &&
    emmake make -j "$jobs" libnettle.a >>"$src/nettle-build.log" 2>&1) ||
    { tail -40 "$src/nettle-build.log" >&2; exit 1; }
  # Its install rules would run autotools again (the unpacked files' times): copy by hand.
  mkdir -p "$prefix/include/nettle" "$prefix/lib"
  cp "$s"/*.h "$src/nettle-build"/*.h "$prefix/include/nettle/"
  cp "$src/nettle-build/libnettle.a" "$prefix/lib/"
}

for p in "${packages[@]}"; do
  done_already "$p" && continue
  echo "web-deps: $p" >&2
  "build_$p"
  mark "$p"
done

# The header-only libraries are the system's own Debian packages (no machine code in them).
for h in /usr/include/nlohmann /usr/include/glm /usr/include/stb /usr/include/tiny_gltf.h; do
  cp -r "$h" "$prefix/include/"
done

rm -rf "$src"
printf '%s\n' "${versions[@]}" "$emver" >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
