#!/usr/bin/env bash
# Fuzzes one built target on a corpus folder, for as long as its libFuzzer options say.
#   fuzz/run.sh TARGET CORPUS CRASHES [libFuzzer options...]
# TARGET is the built fuzz target (build-fuzz/fuzz/fuzz_game, say). CORPUS starts as a copy of
# the target's seeds in fuzz/corpus/ and gathers what the fuzzer finds; an input that breaks the
# target is saved in the folder CRASHES, named after the target.
set -euo pipefail
target=$1 corpus=$2 crashes=$3
shift 3
name=$(basename "$target")
if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  cp "$(dirname "$0")/corpus/$name/"* "$corpus/"
fi
mkdir -p "$crashes"
# No input of a few kilobytes needs more memory than the malloc limit: a target that takes more
# trusts a size it was told rather than the data it has (a later -malloc_limit_mb overrides it).
exec "$target" -artifact_prefix="$crashes/$name-" -malloc_limit_mb=32 "$@" "$corpus"
