#!/usr/bin/env bash
# Whole-process figures: medians of whole runs of the built game, each beside a small C program
# that does the least the dialogue or the level format allows. Run by hand, on a quiet machine:
#   bench/whole_runs.sh [ROUNDS]
# Builds the game (g++, as scripts/test does) and the C programs into build/, then prints one
# table in Markdown. Wall times are medians over ROUNDS runs (default 200 for start-up, a tenth
# of that, at least 5, for the long runs); the game and its yardstick take turns run by run.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

ROUNDS=${1:-200}
LONG_ROUNDS=$((ROUNDS / 10 > 5 ? ROUNDS / 10 : 5))
SIDE=4096
STEPS=100000

need_packages "${TEST_PACKAGES[@]}"
configure build -DTRAPWALK_TESTS=ON -DTRAPWALK_BENCH=ON -DCMAKE_CXX_COMPILER=g++
build build --target trapwalk trapwalk-level levels >/dev/null

GAME=$ROOT/build/trapwalk
WORK=$ROOT/build/whole_runs
mkdir -p "$WORK"
for c in time_runs minimal_n write_floor; do
  cc -O2 -Wall -Wextra -Werror -o "$WORK/$c" "$ROOT/bench/$c.c"
done
cc -O2 -Wall -Wextra -Werror -o "$WORK/zlib_alone" "$ROOT/bench/zlib_alone.c" -lz

# time_runs prints "wall user sys max_rss" per program; these pick the fields.
wall() { awk '{ printf "%.2f ms", $1 / 1000 }' <<<"$1"; }
rss() { awk '{ printf "%.1f MiB", $4 / 1024 }' <<<"$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "%.2f", x[1] / y[1] }'; }

echo "| figure | trapwalk | yardstick | ratio | goal |"
echo "| --- | --- | --- | --- | --- |"

# Start-up: answering "N" against a C program that writes the same bytes.
printf 'N\n' >"$WORK/n.in"
mapfile -t r < <("$WORK/time_runs" "$ROUNDS" "$WORK/n.in" /dev/null "$GAME" -- "$WORK/minimal_n")
echo "| start to exit for \"N\" (median of $ROUNDS) | $(wall "${r[0]}") | $(wall "${r[1]}") (minimal C) | $(ratio "${r[0]}" "${r[1]}") | <= 1.20 |"

# A game of $STEPS steps on the demo level, output to /dev/null: back and forth between the start
# cell and the empty cell on its right, so that no step ends the game. The yardstick writes the
# same bytes in as many writes, taken from a recording of the game, and computes nothing.
{
  printf 'y\n3\n'
  head -n "$STEPS" < <(yes $'d\na')
} >"$WORK/steps.in"
cd "$ROOT/build"
"$GAME" <"$WORK/steps.in" >"$WORK/steps.out"
"$WORK/write_floor" "$WORK/steps.out" 2 <"$WORK/steps.in" | cmp - "$WORK/steps.out"
mapfile -t r < <("$WORK/time_runs" "$LONG_ROUNDS" "$WORK/steps.in" /dev/null "$GAME" -- \
  "$WORK/write_floor" "$WORK/steps.out" 2)
echo "| $STEPS-step game, output to /dev/null (median of $LONG_ROUNDS) | $(wall "${r[0]}") | $(wall "${r[1]}") (writing the same bytes) | $(ratio "${r[1]}" "${r[0]}") of the time is writing | > 0.50 |"

# Loading and drawing once a $SIDE x $SIDE level made by the toolkit: the game answers "y" and
# "3", draws the level, prompts, and ends at the end of input. The yardstick inflates the same
# file and reads its planes once.
mkdir -p "$WORK/level$SIDE"
[ -f "$WORK/level$SIDE/level1.lvl" ] ||
  "$ROOT/build/trapwalk-level" random --size "$SIDE" --seed 1 -o "$WORK/level$SIDE/level1.lvl"
printf 'y\n3\n' >"$WORK/load.in"
cd "$WORK/level$SIDE"
mapfile -t r < <("$WORK/time_runs" "$LONG_ROUNDS" "$WORK/load.in" /dev/null \
  "$GAME" -- "$WORK/zlib_alone" "$WORK/level$SIDE/level1.lvl")
bound=$(awk -v n=$SIDE 'BEGIN { printf "%.0f", (3 * n * n + (2 * n + 1) * (4 * n + 2)) / 1048576 }')
echo "| load and draw a $SIDE x $SIDE level once (median of $LONG_ROUNDS) | $(wall "${r[0]}") | $(wall "${r[1]}") (zlib alone, no drawing) | $(ratio "${r[0]}" "${r[1]}") | see the loading benchmark |"
echo "| peak memory for it | $(rss "${r[0]}") | $(rss "${r[1]}") (zlib alone) | | <= $bound MiB (3n² + one drawing) + a few MiB |"
