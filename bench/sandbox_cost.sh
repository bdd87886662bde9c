#!/usr/bin/env bash
# What --sandbox costs a game at start-up: whole runs of the built game answering "N", with and
# without the sandbox, taking turns run by run (bench/time_runs.c), on a quiet machine:
#   bench/sandbox_cost.sh [ROUNDS]
# Prints the medians of wall, user and system time of each (ROUNDS runs, 2000 unless told) and the
# difference of the wall medians; then perf stat's mean task clock of each, where perf runs.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

ROUNDS=${1:-2000}
[[ $ROUNDS =~ ^[1-9][0-9]*$ ]] || { echo "sandbox_cost.sh: ROUNDS is a whole number" >&2; exit 64; }
build_game
WORK=$ROOT/build/sandbox_cost
mkdir -p "$WORK"
cc -O2 -Wall -Wextra -Werror -o "$WORK/time_runs" "$ROOT/bench/time_runs.c"
printf 'N\n' >"$WORK/n.in"
cd "$ROOT/build"

echo "$(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg), $ROUNDS runs each"
mapfile -t r < <("$WORK/time_runs" "$ROUNDS" "$WORK/n.in" /dev/null ./trapwalk -- \
  ./trapwalk --sandbox)
awk -v plain="${r[0]}" -v boxed="${r[1]}" 'BEGIN {
  split(plain, p, " "); split(boxed, b, " ")
  printf "without the sandbox  wall %d us, user %d us, system %d us\n", p[1], p[2], p[3]
  printf "with --sandbox       wall %d us, user %d us, system %d us\n", b[1], b[2], b[3]
  printf "what it costs        %d us of wall time (median against median)\n", b[1] - p[1]
}'
if perf stat -e task-clock true >/dev/null 2>&1; then
  for args in "" "--sandbox"; do
    # shellcheck disable=SC2086 # no argument, or one
    clock=$(perf stat -r 300 -x, -e task-clock ./trapwalk $args <"$WORK/n.in" 2>&1 >/dev/null |
      awk -F, '/task-clock/ { printf "%.0f", $1 * 1000 }')
    echo "perf stat, task clock ${args:-without the sandbox}: $clock us (mean of 300)"
  done
fi
