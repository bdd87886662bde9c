#!/usr/bin/env bash
# Writes src/hot_path.txt: the functions a served game runs for a step, then those key play runs
# for a key, which the link lays side by side (CMakeLists.txt). Runs the game under callgrind with
# 100 and with 500 steps of the demo level through a socket pair (bench/hot_path/steps.py), and in
# key play with 100 and 500 keys on a pseudo-terminal (bench/hot_path/keys.py), and keeps every
# function whose count of instructions grew: what runs per step or key, and nothing that runs
# once. Run it again when the line dialogue's or key play's code changes; the test command checks
# that every name in the file is still the game's.
#   bench/hot_path/hot_path.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
need_packages valgrind
build_game
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for steps in 100 500; do
  /usr/bin/python3 "$ROOT/bench/hot_path/steps.py" "$ROOT/build" "$steps" \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$steps.out" \
    "$ROOT/build/trapwalk" --idle-timeout 900 --max-line 4096 --run-time 7200 2>/dev/null
  /usr/bin/python3 "$ROOT/bench/hot_path/keys.py" "$ROOT/build" "$steps" \
    valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/keys-$steps.out" \
    "$ROOT/build/trapwalk" --keys --idle-timeout 900 --run-time 7200 2>/dev/null
done
/usr/bin/python3 "$ROOT/bench/hot_path/hot_functions.py" "$ROOT/build/trapwalk" \
  "$work/100.out" "$work/500.out" "$work/keys-100.out" "$work/keys-500.out" \
  >"$ROOT/src/hot_path.txt"
echo "src/hot_path.txt: $(wc -l <"$ROOT/src/hot_path.txt") functions" >&2
