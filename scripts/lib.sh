# shellcheck shell=bash
# Shared by scripts/play, scripts/test and the other scripts: installing what is missing,
# configuring and building, and showing what a long step is doing. Sourced, not run.
# Every variable set at the top level here (ROOT, the package lists, CLANG, PODMAN,
# CONTAINER_LIMITS) is for the scripts that source this file.
# shellcheck disable=SC2034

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
  "${as_root[@]}" apt-get update 2>&1 | heartbeat "apt-get update" >&2
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  # sudo resets the environment: the variable goes through env, on the far side of sudo.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}" 2>&1 |
    heartbeat "installing the packages" >&2
  return "${PIPESTATUS[0]}"
}

# What building and playing needs (GMP: the proof of work's arithmetic; libseccomp: the game's
# sandbox).
GAME_PACKAGES=(cmake make g++ pkg-config nettle-dev zlib1g-dev libdeflate-dev libgmp-dev
  libncurses-dev libseccomp-dev)
# What a build with the tests needs beyond that: GoogleTest, groff and bash-completion for the
# tests of the manual pages and the completion, expat to read back the toolkit's pictures, and
# python3 for the solver that answers the proof of work in its tests.
HAND_BUILD_PACKAGES=("${GAME_PACKAGES[@]}" libgtest-dev groff-base bash-completion libexpat1-dev
  python3)
# Play in a browser: the gateway (web/gateway) is built on Boost.Beast and nlohmann/json, both
# header-only, and takes the socket systemd passes it with libsystemd.
WEB_PACKAGES=(libboost-dev nlohmann-json3-dev libsystemd-dev)
# clang and its runtime (sanitizers, libFuzzer) in step: one version, named in both.
CLANG=clang++-14
# The test command's: benchmarks, clang, for the package dpkg-shlibdeps (dpkg-dev), file and
# lintian, for the check of the toolkit's pictures in a browser, chromium and python3-pil, and the
# web gateway's headers, so that every build has the gateway and its tests.
TEST_PACKAGES=("${HAND_BUILD_PACKAGES[@]}" lld libbenchmark-dev clang-14 libclang-rt-14-dev
  dpkg-dev file lintian chromium python3-pil "${WEB_PACKAGES[@]}")
# Hosting: the engine scripts/serve runs (xinetd; nc to play), and for its tests the unit checker
# and the socket activation of one game per connection (systemd), the load generator (Node.js)
# and pgrep to find the games.
# lld lays out a step's functions together (CMakeLists.txt): served games and the tests take it;
# the game builds without it all the same.
SERVE_PACKAGES=("${GAME_PACKAGES[@]}" lld xinetd netcat-openbsd)
HOSTING_TEST_PACKAGES=(xinetd systemd nodejs procps)

# Containers: podman builds and runs the image (deploy/Containerfile) and plays the Kubernetes
# manifest, with catatonit for the pods' infrastructure containers; runc runs the containers
# (see PODMAN); the image's engine is xinetd under tini, copied from the machine with their
# libraries; nc plays through the published port. podman builds images itself:
# buildah, the other way to build one, is not needed.
CONTAINER_PACKAGES=(lld podman runc catatonit xinetd tini netcat-openbsd)
# podman as this machine needs it: crun, podman's default runtime here, refuses the machine's
# hybrid cgroup hierarchy (cgroup v1 with a v2 mount beside it), runc runs on it; and without
# systemd as the init, the systemd cgroup manager has no systemd to ask, so podman manages
# cgroups itself (cgroupfs). On a machine with a pure cgroup v2 hierarchy the defaults work, and
# these choices do too.
PODMAN=(podman --runtime runc --cgroup-manager=cgroupfs)
# The limits a container's processes get, given explicitly: podman's defaults take the engine's
# own (a nofile of about a million, which runc here cannot set, so the container fails to
# start). Every game holds 5 descriptors and xinetd one per connection it is handing over;
# RLIMIT_NPROC counts all processes of the container's user on the host, at most 2,000 games
# and the engine here.
CONTAINER_LIMITS=(nofile=4096:4096 nproc=4096:4096)

# copy_libraries DIR PROGRAM...: every shared library ldd names for each PROGRAM (the loader too),
# links followed, copied to its own path under DIR: what an image built from scratch needs to run
# the programs. A static program names none.
copy_libraries() {
  local dir=$1 file
  shift
  for file in $(for program; do ldd "$program" | grep -o '/[^ ]*' || true; done | sort -u); do
    mkdir -p "$dir$(dirname "$file")"
    cp -L "$file" "$dir$file"
  done
}

# The differential guard, scripts/compare-with: REV's sources in a git worktree, the sessions in
# Python, and faketime for one clock under both games.
COMPARE_PACKAGES=("${GAME_PACKAGES[@]}" git python3 faketime)

# The browser tests drive chromium; a test client is in python3.
WEB_TEST_PACKAGES=("${WEB_PACKAGES[@]}" python3 chromium)

# The check of every shell script of the tree (scripts/check-shell).
LINT_PACKAGES=(shellcheck)

# Node.js and npm: the machine's own when it has them, Debian's otherwise.
need_node() {
  command -v npm >/dev/null || need_packages nodejs npm
}

# npm_ready DIR: installs DIR's npm packages as its lockfile pins them, unless done already. A
# package that wants a newer Node.js than this machine's is refused here (--engine-strict), with
# npm's reason, rather than installed to fail later.
npm_ready() {
  [ "$1/node_modules/.package-lock.json" -nt "$1/package-lock.json" ] && return 0
  echo "Installing the npm packages of ${1#"$ROOT"/} as its lockfile pins them ..." >&2
  (cd "$1" && npm ci --engine-strict --no-audit --no-fund --loglevel=error) |
    heartbeat --quiet "npm ci in ${1#"$ROOT"/}" >&2
  [ "${PIPESTATUS[0]}" -eq 0 ] || {
    echo "npm could not install the packages of $1 under Node.js $(node --version)" >&2
    return 1
  }
}

# COMMAND | heartbeat [--quiet] WHAT: passes COMMAND's output on line by line (with --quiet,
# nothing of it) and, whenever 8 s go by with nothing shown, says that WHAT is still going on;
# when the output is CTest's, which of its tests are running, the longest first: so that no long
# compile, pack or test leaves a person before a silent terminal.
heartbeat() {
  local quiet=false
  [ "$1" != --quiet ] || { quiet=true; shift; }
  local what=$1 line pending='' last='' status wait started=$SECONDS shown=$SECONDS
  local -A running=()
  local start_line='^[[:space:]]*Start[[:space:]]+([0-9]+): (.+)$'
  local end_line='^[[:space:]]*[0-9]+/[0-9]+ Test[[:space:]]+#([0-9]+): '
  while :; do
    wait=$((8 - (SECONDS - shown)))
    [ "$wait" -ge 1 ] || wait=1
    line='' status=0
    IFS= read -r -t "$wait" line || status=$?
    # Out of time, read keeps what it had of a line: the rest comes with the next read.
    line=$pending$line pending=''
    if [ "$status" -gt 128 ]; then
      pending=$line
      heartbeat_says "$what" $((SECONDS - started)) running "$last"
      shown=$SECONDS
      continue
    fi
    [ "$status" -eq 0 ] || [ -n "$line" ] || return 0
    if [[ $line =~ $start_line ]]; then
      running[${BASH_REMATCH[1]}]="$SECONDS ${BASH_REMATCH[2]}"
    elif [[ $line =~ $end_line ]]; then
      unset "running[${BASH_REMATCH[1]}]"
    fi
    $quiet || { printf '%s\n' "$line"; shown=$SECONDS last=$line; }
    [ "$status" -eq 0 ] || return 0
  done
}
# heartbeat_says WHAT SECONDS RUNNING LAST: heartbeat's line; RUNNING names its array of the
# tests running ("start-time name" by test number), LAST is the last line shown.
heartbeat_says() {
  local -n tests=$3
  if [ ${#tests[@]} -eq 0 ]; then
    echo "... $1: still at work, $2 s in${4:+ (the last line: ${4:0:100})}"
    return
  fi
  local longest
  longest=$(printf '%s\n' "${tests[@]}" | sort -n | head -n 3 |
    while read -r since name; do printf '%s (%d s), ' "$name" $((SECONDS - since)); done)
  local count="${#tests[@]} tests"
  [ ${#tests[@]} -ne 1 ] || count="1 test"
  echo "... $1: $count running: ${longest%, }$([ ${#tests[@]} -le 3 ] || echo ", ...")"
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
  echo "Configuring $dir/ ..." >&2
  cmake -S "$ROOT" -B "$ROOT/$dir" -DTRAPWALK_WERROR=$werror "$@" | heartbeat --quiet "configuring $dir/" >&2
  return "${PIPESTATUS[0]}"
}

# build DIR [cmake --build options...]: the build's own progress, on standard output.
build() {
  cmake --build "$ROOT/$1" -j"$(nproc)" "${@:2}" 2>&1 | heartbeat "building in $1/"
  return "${PIPESTATUS[0]}"
}

# The fuzz targets with clang, libFuzzer and the sanitizers, in build-fuzz/.
fuzz_build() {
  configure build-fuzz -DTRAPWALK_TESTS=OFF -DTRAPWALK_FUZZ=ON -DCMAKE_CXX_COMPILER="$CLANG"
  build build-fuzz --target fuzz_targets
}

# The names of the fuzz targets: one per fuzz/fuzz_*.cpp.
fuzz_targets() {
  local src
  for src in "$ROOT"/fuzz/fuzz_*.cpp; do basename "$src" .cpp; done
}

# fuzz_run TARGET CORPUS [libFuzzer options...]: fuzzes TARGET, built in build-fuzz/, on the
# folder CORPUS (fuzz/run.sh); inputs that break it are saved in build-fuzz/crashes/.
fuzz_run() {
  local target=$1 corpus=$2
  shift 2
  "$ROOT/fuzz/run.sh" "$ROOT/build-fuzz/fuzz/$target" "$corpus" "$ROOT/build-fuzz/crashes" "$@"
}

# build_game: the game, the toolkit and both level files in build/, configured once (without the
# tests, unless the test command made the folder first). The build's own progress goes to
# standard error, so that a first build on a fresh machine is not a minute of silence.
build_game() {
  [ -f "$ROOT/build/CMakeCache.txt" ] || configure build -DTRAPWALK_TESTS=OFF -DCMAKE_CXX_COMPILER=g++
  echo "Building trapwalk in build/ ..." >&2
  build build --target trapwalk trapwalk-level levels >&2
}

# The Debian packages, in build-deb/: a build for the paths Debian uses, packed by CPack, trapwalk
# and (with the gateway's packages there) trapwalk-web. Prints their paths.
package_build() {
  configure build-deb -DTRAPWALK_TESTS=OFF -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_INSTALL_PREFIX=/usr -DTRAPWALK_INSTALL_GAMEDIR=games
  echo "Building the package's game in build-deb/ ..." >&2
  build build-deb >&2
  rm -f "$ROOT"/build-deb/trapwalk_*.deb "$ROOT"/build-deb/trapwalk-web_*.deb
  echo "Packing it with CPack: installing into a staging folder, stripping, finding the" \
    "libraries it needs (dpkg-shlibdeps), compressing ..." >&2
  (cd "$ROOT/build-deb" && cpack -G DEB) 2>&1 | heartbeat "packing in build-deb/" >&2
  [ "${PIPESTATUS[0]}" -eq 0 ] || return 1
  ls "$ROOT"/build-deb/trapwalk*_*.deb
}
