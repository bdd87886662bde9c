#!/usr/bin/env bash
# What one step costs with many games waiting, the game beside the floor: scripts/serve with every
# limit on, and bench/loadgen/floor_responder.c behind the same engine, measured one after the
# other by wakeup_cost.js at each count of waiting games, in one run. Prints one line per
# measurement and a table of the processor time per step, the game's against the floor's: the
# games' own (from /proc/PID/schedstat), and the whole machine's (/proc/stat: the games, the
# engine relaying their bytes, the client and the kernel's work for all of them).
#   bench/loadgen/step_cost.sh [SESSIONS...]      (default 1000 3000 5000)
# Rounds per measurement: ROUNDS (5); LEVEL (1, the demo level, or 2, the flag level); SERVE_CPUS
# (a taskset list) keeps the games and the floor on those processors. Loopback only; takes a
# minute or two per count.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
. "$ROOT/bench/loadgen/beside_floor.sh"
counts=("${@:-1000 3000 5000}")
# shellcheck disable=SC2206
counts=(${counts[*]})
rounds=${ROUNDS:-5} level=${LEVEL:-1}
serve_beside_floor 900

measure() { # NAME PORT ENGINE SESSIONS [wakeup_cost.js options...]
  local line
  line=$(node "$ROOT/bench/loadgen/wakeup_cost.js" --port "$2" --engine "$3" --sessions "$4" \
    --rounds "$rounds" --level "$level" "${@:5}")
  echo "$1 $line" >&2
  echo "$line" | node -e 'let t="";process.stdin.on("data",d=>t+=d).on("end",()=>{
    const r=JSON.parse(t);console.log(r.server_us_per_step, r.cpu_us_per_step.user+r.cpu_us_per_step.system)})'
  sleep 2 # the sessions' games end
}
ratio() { awk -v g="$1" -v f="$2" 'BEGIN { printf "%.2f", g / f }'; }
echo "| games waiting | µs per step, the games' own: game, floor, ratio | the whole machine's: game, floor, ratio |"
echo "| --- | --- | --- |"
for n in "${counts[@]}"; do
  read -r g gm < <(measure game "$game_port" "$engine" "$n")
  read -r f fm < <(measure floor "$floor_port" "$floor" "$n" --floor 300)
  echo "| $n | $g, $f, $(ratio "$g" "$f") | $gm, $fm, $(ratio "$gm" "$fm") |"
done
