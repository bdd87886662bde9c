#!/usr/bin/env bash
# What --sandbox costs a game at start-up: whole runs of the built game answering "N", with and
# without the sandbox, taking turns run by run (bench/time_runs.c), on a quiet machine:
#   bench/sandbox_cost.sh [ROUNDS [GAME...]]
# Each GAME (another build of the game, an earlier commit's say) runs with --sandbox beside them.
# A program's place in the turns costs it some 10 to 30 us on a busy machine, so the turns are
# taken in every rotation of the programs' order, ROUNDS runs of each in all (2000 unless told);
# printed for each: the mean of its medians over the rotations and their spread, the medians of
# user and system time, and what it costs beside the game without the sandbox. Then perf stat's
# mean task clock of the game with and without, where perf runs.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

ROUNDS=${1:-2000}
[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { echo "sandbox_cost.sh: ROUNDS is a whole number" >&2; exit 64; }
shift $(($# > 0 ? 1 : 0))
others=()
for game in "$@"; do
  [ -x "$game" ] || { echo "sandbox_cost.sh: $game is not a program" >&2; exit 64; }
  others+=("$(realpath "$game")")
done
build_game
WORK=$ROOT/build/sandbox_cost
mkdir -p "$WORK"
cc -O2 -Wall -Wextra -Werror -o "$WORK/time_runs" "$ROOT/bench/time_runs.c"
printf 'N\n' >"$WORK/n.in"
cd "$ROOT/build"

# The programs, one a line: the game without the sandbox first.
programs=("./trapwalk" "./trapwalk --sandbox")
for game in "${others[@]}"; do programs+=("$game --sandbox"); done
count=${#programs[@]}
each=$(((ROUNDS + count - 1) / count))
echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg), $((each * count)) runs each"
: >"$WORK/medians"
for ((turn = 0; turn < count; ++turn)); do
  order=() args=()
  for ((k = 0; k < count; ++k)); do order+=($(((k + turn) % count))); done
  for k in "${order[@]}"; do
    # shellcheck disable=SC2206 # a program and its one argument
    args+=(${programs[k]} --)
  done
  mapfile -t r < <("$WORK/time_runs" "$each" "$WORK/n.in" /dev/null "${args[@]:0:${#args[@]}-1}")
  for ((k = 0; k < count; ++k)); do echo "${order[k]} ${r[k]}" >>"$WORK/medians"; done
done
for ((k = 0; k < count; ++k)); do echo "$k ${programs[k]}"; done >"$WORK/names"
awk 'NR == FNR { name[$1] = substr($0, length($1) + 2); next }
  { n[$1]++; wall[$1] += $2; user[$1] += $3; sys[$1] += $4
    if (!($1 in low) || $2 < low[$1]) low[$1] = $2
    if (!($1 in high) || $2 > high[$1]) high[$1] = $2 }
  END {
    for (k = 0; k in n; ++k) {
      w = wall[k] / n[k]
      printf "%-40s wall %4.0f us (%.0f to %.0f), user %4.0f us, system %3.0f us", name[k], w,
        low[k], high[k], user[k] / n[k], sys[k] / n[k]
      if (k > 0) printf ", costs %.0f us", w - wall[0] / n[0]
      printf "\n"
    }
  }' "$WORK/names" "$WORK/medians"
if perf stat -e task-clock true >/dev/null 2>&1; then
  for args in "" "--sandbox"; do
    # shellcheck disable=SC2086 # no argument, or one
    clock=$(perf stat -r 300 -x, -e task-clock ./trapwalk $args <"$WORK/n.in" 2>&1 >/dev/null |
      awk -F, '/task-clock/ { printf "%.0f", $1 * 1000 }')
    echo "perf stat, task clock ${args:-without the sandbox}: $clock us (mean of 300)"
  done
fi
