# Shared by scripts/play and scripts/test: installing what is missing and configuring builds.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages among "$@" that are not installed yet; a ready machine skips apt.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

GAME_PACKAGES=(cmake make g++ pkg-config nettle-dev zlib1g-dev libncurses-dev)
TEST_PACKAGES=("${GAME_PACKAGES[@]}" libgtest-dev libbenchmark-dev clang libclang-rt-14-dev)

# configure DIR [cmake options...]: warnings are errors under CI.
configure() {
  local dir=$1
  shift
  local werror=OFF
  [ "${CI:-}" = true ] && werror=ON
  cmake -S "$ROOT" -B "$ROOT/$dir" -DTRAPWALK_WERROR=$werror "$@" >/dev/null
}

build() {
  cmake --build "$ROOT/$1" -j"$(nproc)" "${@:2}"
}

# The fuzz targets with clang, libFuzzer and the sanitizers, in build-fuzz/.
fuzz_build() {
  configure build-fuzz -DTRAPWALK_TESTS=OFF -DTRAPWALK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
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
