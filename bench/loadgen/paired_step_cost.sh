#!/usr/bin/env bash
# What one step costs, the game beside the floor, measured in pairs: scripts/serve with every limit
# on, bench/loadgen/floor_responder.c behind the same engine, the floor again with the flag level's
# reply size (2,521 bytes), and BASELINE if given (another build of the game, an earlier commit's
# say, served with the same options), all waiting at once and stepped round by round in turn by
# wakeup_paired.js. Prints one line per server: µs of its games' own processor time per step, its
# ratio to the floor's, and each round's figure.
#   bench/loadgen/paired_step_cost.sh [SESSIONS]      (2000 on each server unless told)
# LEVEL (2, the flag level, or 1, the demo level); ROUNDS (16); SERVE_CPUS (0: a taskset list, on
# which every server runs, so that they and not the client fill those processors); BASELINE (a
# game binary). Loopback only; opening the sessions takes a minute or two.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
. "$ROOT/bench/loadgen/beside_floor.sh"
sessions=${1:-2000}
SERVE_CPUS=${SERVE_CPUS:-0}
extra=()
serve_beside_floor 900
paired_cleanup() {
  local pid
  for pid in "${extra[@]}"; do stop_engine "$pid"; done
  rm -f "$ROOT/build/trapwalk.baseline"
  beside_floor_cleanup
}
trap paired_cleanup EXIT

# serve_more NAME PORT FLOOR COMMAND...: COMMAND behind the engine, as the floor is served, in the
# game's folder; FLOOR, for a floor, the bytes it answers a step with (0 for a game).
serve_more() {
  local pid
  pid=$(behind_engine "$2" "$ROOT/build" "${@:4}")
  extra+=("$pid")
  taskset -p -c "$SERVE_CPUS" "$pid" >/dev/null
  servers+=("$1:$2:$pid$([ "$3" = 0 ] || echo ":$3")")
}
servers=("floor:$floor_port:$floor:300" "game:$game_port:$engine")
# Below the range the kernel picks clients' ports from, so that no session of a run just ended
# holds them.
port=$((10000 + RANDOM % 9000))
serve_more floor-2521 "$port" 2521 "$work/floor_responder"
if [ -n "${BASELINE:-}" ]; then
  cp "$BASELINE" "$ROOT/build/trapwalk.baseline"
  # The options scripts/serve gives the game, with the idle time the sessions need.
  serve_more baseline $((port + 1)) 0 "$ROOT/build/trapwalk.baseline" --idle-timeout 900 \
    --max-line 4096 --cpu-limit 60 --memory-limit $((64 * 1024 * 1024)) --run-time 7200
fi
node "$ROOT/bench/loadgen/wakeup_paired.js" --sessions "$sessions" --rounds "${ROUNDS:-16}" \
  --level "${LEVEL:-2}" "${servers[@]}"
