# Shared by scripts/play and scripts/test: installing what is missing and configuring builds.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages among "$@" that are not installed yet; a ready machine skips apt.
# Installing needs root or sudo; without either, says what to run as root and stops.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing Debian packages; as root, run:" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "Installing ${missing[*]}" >&2
  "${as_root[@]}" apt-get update
  # sudo resets the environment: the variable goes through env, on the far side of sudo.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# What building and playing needs.
GAME_PACKAGES=(cmake make g++ pkg-config nettle-dev zlib1g-dev libncurses-dev)
# What a build with the tests needs beyond that: GoogleTest, groff and bash-completion for the
# tests of the manual pages and the completion, expat to read back the toolkit's pictures.
HAND_BUILD_PACKAGES=("${GAME_PACKAGES[@]}" libgtest-dev groff-base bash-completion libexpat1-dev)
# clang and its runtime (sanitizers, libFuzzer) in step: one version, named in both.
CLANG=clang++-14
# The test command's: benchmarks, clang, for the package dpkg-shlibdeps (dpkg-dev), file and
# lintian, and for the check of the toolkit's pictures in a browser, chromium and python3-pil.
TEST_PACKAGES=("${HAND_BUILD_PACKAGES[@]}" libbenchmark-dev clang-14 libclang-rt-14-dev
  dpkg-dev file lintian chromium python3-pil)
# Hosting: the engine scripts/serve runs (socat; nc to play), and for its tests the unit checker
# (systemd-analyze), the load generator (Node.js) and pgrep to find the games.
SERVE_PACKAGES=("${GAME_PACKAGES[@]}" socat netcat-openbsd)
HOSTING_TEST_PACKAGES=(socat systemd nodejs procps)

# Play in a browser: websocketd serves the page and the game; the browser tests drive chromium.
WEB_PACKAGES=(websocketd util-linux)
WEB_TEST_PACKAGES=("${WEB_PACKAGES[@]}" chromium)

# Node.js and npm: the machine's own when it has them, Debian's otherwise.
need_node() {
  command -v npm >/dev/null || need_packages nodejs npm
}

# npm_ready DIR: installs DIR's npm packages as its lockfile pins them, unless done already.
npm_ready() {
  [ "$1/node_modules/.package-lock.json" -nt "$1/package-lock.json" ] && return 0
  (cd "$1" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

# configure DIR [cmake options...]: warnings are errors under CI.
configure() {
  local dir=$1
  shift
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  # A folder first configured with another compiler: CMake would reset its cache and lose the
  # options given with it, so it starts afresh.
  local cache="$ROOT/$dir/CMakeCache.txt" compiler
  compiler=$(printf '%s\n' "$@" | sed -n 's/^-DCMAKE_CXX_COMPILER=//p')
  if [ -n "$compiler" ] && [ -f "$cache" ] &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$(command -v "$compiler")\$" "$cache" &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=$compiler\$" "$cache"; then
    rm -rf "${cache:?}" "$ROOT/$dir/CMakeFiles"
  fi
  cmake -S "$ROOT" -B "$ROOT/$dir" -DTRAPWALK_WERROR=$werror "$@" >/dev/null
}

build() {
  cmake --build "$ROOT/$1" -j"$(nproc)" "${@:2}"
}

# The fuzz targets with clang, libFuzzer and the sanitizers, in build-fuzz/.
fuzz_build() {
  configure build-fuzz -DTRAPWALK_TESTS=OFF -DTRAPWALK_FUZZ=ON -DCMAKE_CXX_COMPILER="$CLANG"
  build build-fuzz --target $(fuzz_targets)
}

# The names of the fuzz targets: one per fuzz/fuzz_*.cpp.
fuzz_targets() {
  local src
  for src in "$ROOT"/fuzz/fuzz_*.cpp; do basename "$src" .cpp; done
}

# fuzz_run TARGET CORPUS [libFuzzer options...]: fuzzes TARGET on the folder CORPUS, which starts as
# a copy of the target's seeds in fuzz/corpus/ and gathers what the fuzzer finds; inputs that
# break the target are saved in build-fuzz/crashes/.
fuzz_run() {
  local target=$1 corpus=$2
  shift 2
  if [ ! -d "$corpus" ]; then
    mkdir -p "$corpus"
    cp "$ROOT/fuzz/corpus/$target/"* "$corpus/"
  fi
  mkdir -p "$ROOT/build-fuzz/crashes"
  # No input of a few kilobytes needs more memory than the malloc limit: a target that takes more
  # trusts a size it was told rather than the data it has (a later -malloc_limit_mb overrides it).
  "$ROOT/build-fuzz/fuzz/$target" -artifact_prefix="$ROOT/build-fuzz/crashes/$target-" \
    -malloc_limit_mb=32 "$@" "$corpus"
}

# The Debian package, in build-deb/: a build for the paths Debian uses, packed by CPack. Prints the
# package's path.
package_build() {
  configure build-deb -DTRAPWALK_TESTS=OFF -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_INSTALL_PREFIX=/usr -DTRAPWALK_INSTALL_GAMEDIR=games
  build build-deb >/dev/null
  rm -f "$ROOT"/build-deb/trapwalk_*.deb
  local out
  out=$(cd "$ROOT/build-deb" && cpack -G DEB 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
  ls "$ROOT"/build-deb/trapwalk_*.deb
}

# engine_games ENGINE: the processes the engine started, one per line. Every thread of the
# engine may have forked some: each lists its own.
engine_games() {
  cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -E '^[0-9]+$' || true
}

# stop_engine ENGINE: ends the engine and every game it started; the engine leaves its games
# running when it ends. It is held still first, so that it starts no game between the listing
# and its end. Only the shell that started the engine can wait for it.
stop_engine() {
  local pids
  kill -STOP "$1" 2>/dev/null || return 0
  pids=$(engine_games "$1")
  kill "$1" 2>/dev/null || true
  kill -CONT "$1" 2>/dev/null || true
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# games_over_limits ENGINE RUN_SECONDS CPU_SECONDS: the engine's games that have run longer than
# RUN_SECONDS, or used more than CPU_SECONDS of processor time (0: no CPU limit). The figures come
# from /proc itself: the start time against uptime, both counted from boot (ps's etimes mixes in
# the wall clock and reads some games started while it lists them as 130 years old), and the
# user and system time.
games_over_limits() {
  engine_games "$1" | awk -v run="$2" -v cpu="$3" -v hz="$(getconf CLK_TCK)" '
    BEGIN { getline up < "/proc/uptime"; split(up, u, " ") }
    {
      stat = "/proc/" $1 "/stat"
      if ((getline line < stat) > 0) {
        sub(/^.*\) /, "", line) # the name in parentheses may hold spaces
        split(line, f, " ")     # f[12], f[13]: user and system time; f[20]: start; in ticks
        if (u[1] - f[20] / hz > run || (cpu > 0 && (f[12] + f[13]) / hz > cpu)) print $1
      }
      close(stat)
    }' || true
}

# watch_games ENGINE RUN_SECONDS [CPU_SECONDS]: until the engine stops, ends its games past
# either limit, looking every 15 seconds or twice within the run time, whichever is more often.
watch_games() {
  local every=$(($2 / 2)) over
  [ "$every" -ge 1 ] || every=1
  [ "$every" -le 15 ] || every=15
  while kill -0 "$1" 2>/dev/null; do
    over=$(games_over_limits "$1" "$2" "${3:-0}")
    [ -z "$over" ] || kill $over 2>/dev/null || true
    sleep "$every" &
    wait $! || true
  done
}
