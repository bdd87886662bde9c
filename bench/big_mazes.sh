#!/usr/bin/env bash
# The big mazes beside their floors, all pinned to one processor, in one run:
#   bench/big_mazes.sh [CPU] [ROUNDS]
# CPU is the processor every program runs on (the last one unless told); figures are medians of
# ROUNDS runs (5 unless told), the program and its floor taking turns. Builds as
# bench/whole_runs.sh does, then prints one table in Markdown:
# - carving a 4096 maze, the game's walk beside the plainest iterative depth-first carve on the
#   same generator (bench/carve_floor.cpp), as benchmarks and as whole processes (carve_run);
# - trapwalk-level random --size 4096 beside carving alone;
# - solve and render --contents --solution of that level: their peak memory beside the three
#   planes of the level, and beside zlib_alone.c, which only inflates it; solve's time per cell at
#   512 and 4096, flat for linear time;
# - key play of a random 4096 maze: the silence from its start to its first byte and screen.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

CPU=${1:-$(($(nproc) - 1))}
ROUNDS=${2:-5}
SIDE=4096
PIN=(taskset -c "$CPU")

need_packages "${TEST_PACKAGES[@]}" util-linux python3
configure build -DTRAPWALK_TESTS=ON -DTRAPWALK_BENCH=ON -DCMAKE_CXX_COMPILER=g++
build build --target trapwalk trapwalk-level trapwalk_bench carve_run >/dev/null

WORK=$ROOT/build/big_mazes
mkdir -p "$WORK"
cc -O2 -Wall -Wextra -Werror -o "$WORK/time_runs" "$ROOT/bench/time_runs.c"
cc -O2 -Wall -Wextra -Werror -o "$WORK/zlib_alone" "$ROOT/bench/zlib_alone.c" -lz
BENCH=$ROOT/build/bench
TOOL=$ROOT/build/trapwalk-level

# median_ms NAME: the median real time, in ms, of benchmark NAME in $WORK/bench.json.
median_ms() {
  python3 -c 'import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print("%.1f" % next(r["real_time"] for r in runs
           if r["run_name"] == sys.argv[2] and r.get("aggregate_name") == "median"))' \
    "$WORK/bench.json" "$1"
}
# ratio A B: A / B, two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# time_runs prints "wall user sys max_rss" per program (µs, KiB); these pick the fields.
wall_s() { awk '{ printf "%.2f", $1 / 1e6 }' <<<"$1"; }
rss_mib() { awk '{ printf "%.1f", $4 / 1024 }' <<<"$1"; }
PLANES_MIB=$(awk -v n=$SIDE 'BEGIN { printf "%.1f", 3 * n * n / 1048576 }')

"${PIN[@]}" "$BENCH/trapwalk_bench" --benchmark_filter="^BM_(Carve|CarveFloor)/$SIDE\$|^BM_Solve/(512|$SIDE)\$" \
  --benchmark_repetitions="$ROUNDS" --benchmark_format=json >"$WORK/bench.json" 2>/dev/null
carve=$(median_ms "BM_Carve/$SIDE")
floor=$(median_ms "BM_CarveFloor/$SIDE")
solve_small=$(median_ms BM_Solve/512)
solve_large=$(median_ms "BM_Solve/$SIDE")

mapfile -t r < <("${PIN[@]}" "$WORK/time_runs" "$ROUNDS" /dev/null /dev/null \
  "$BENCH/carve_run" floor $SIDE 1 -- "$BENCH/carve_run" game $SIDE 1 -- \
  "$TOOL" random --size $SIDE --seed 1 -o "$WORK/big.lvl")
floor_run=${r[0]} carve_run=${r[1]} random_run=${r[2]}
level_mb=$(awk -v b="$(stat -c %s "$WORK/big.lvl")" 'BEGIN { printf "%.1f", b / 1e6 }')

mapfile -t r < <("${PIN[@]}" "$WORK/time_runs" "$ROUNDS" /dev/null /dev/null \
  "$WORK/zlib_alone" "$WORK/big.lvl" -- "$TOOL" solve "$WORK/big.lvl" -- \
  "$TOOL" render --contents --solution "$WORK/big.lvl" -o "$WORK/big.svg")
inflate_run=${r[0]} solve_run=${r[1]} render_run=${r[2]}

read -r first_byte screen < <("${PIN[@]}" python3 "$ROOT/bench/key_play_start.py" "$ROUNDS" \
  "$ROOT/build/trapwalk" --keys --random $SIDE --seed 5)

echo "| figure ($SIDE x $SIDE, processor $CPU, medians of $ROUNDS) | trapwalk | floor | ratio | goal |"
echo "| --- | --- | --- | --- | --- |"
echo "| carving, benchmark (BM_Carve beside BM_CarveFloor) | $carve ms | $floor ms | $(ratio "$carve" "$floor") | <= 1.30 |"
echo "| carving, whole process (carve_run game beside floor) | $(wall_s "$carve_run") s | $(wall_s "$floor_run") s | $(ratio "${carve_run%% *}" "${floor_run%% *}") | <= 1.30 |"
echo "| random --size $SIDE, beside carving alone (its file $level_mb MB) | $(wall_s "$random_run") s | $(wall_s "$carve_run") s | $(ratio "${random_run%% *}" "${carve_run%% *}") | <= 2.00 |"
echo "| solve: peak memory beside the three planes | $(rss_mib "$solve_run") MiB | $PLANES_MIB MiB | $(ratio "$(rss_mib "$solve_run")" "$PLANES_MIB") | <= 2.00 |"
echo "| render --contents --solution: peak memory beside the planes | $(rss_mib "$render_run") MiB | $PLANES_MIB MiB | $(ratio "$(rss_mib "$render_run")" "$PLANES_MIB") | <= 2.00 |"
echo "| the same beside inflating the level alone (zlib_alone) | solve $(rss_mib "$solve_run"), render $(rss_mib "$render_run") MiB | $(rss_mib "$inflate_run") MiB | | |"
echo "| solve and render, whole process | $(wall_s "$solve_run") s, $(wall_s "$render_run") s | $(wall_s "$inflate_run") s (zlib_alone) | | |"
echo "| solve, time per cell at $SIDE beside 512 (BM_Solve) | $(awk -v t="$solve_large" -v n=$SIDE 'BEGIN { printf "%.1f", t * 1e6 / (n * n) }') ns | $(awk -v t="$solve_small" 'BEGIN { printf "%.1f", t * 1e6 / (512 * 512) }') ns | $(ratio "$(awk -v t="$solve_large" -v n=$SIDE 'BEGIN { print t / (n * n) }')" "$(awk -v t="$solve_small" 'BEGIN { print t / (512 * 512) }')") | linear: <= 2.00 |"
echo "| key play of a random $SIDE maze: silence to its first byte, to its screen | $first_byte s, $screen s | | | <= 1 s |"
