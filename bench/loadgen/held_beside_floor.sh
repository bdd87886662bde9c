#!/usr/bin/env bash
# The players a server holds, the game beside the floor: scripts/serve with every limit on, and
# bench/loadgen/floor_responder.c behind the same socat, each loaded in turn by loadgen.js with the
# same players at the same rates (one in five on the flag level at 5 steps a second, the rest on
# the demo level at one), every game's transcript checked. Prints one line per run and a table of
# the step time's 99th percentile, the game's beside the floor's, at each count of players.
#   bench/loadgen/held_beside_floor.sh [PLAYERS...]      (default 2000 2500 3000)
# Seconds of arrival and of play per run: RAMP (20), DURATION (40). Loopback only; a run takes
# RAMP + DURATION and up to a minute more for the last games to end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
counts=("${@:-2000 2500 3000}")
# shellcheck disable=SC2206
counts=(${counts[*]})
ramp=${RAMP:-20} duration=${DURATION:-40}
need_packages socat gcc nodejs
work=$(mktemp -d)
serve='' floor=''
cleanup() {
  [ -z "$serve" ] || { kill "$serve" 2>/dev/null; wait "$serve" 2>/dev/null || true; }
  [ -z "$floor" ] || stop_engine "$floor"
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)"

cc -O2 -static -o "$work/floor_responder" "$ROOT/bench/loadgen/floor_responder.c"
game_port=$((20000 + RANDOM % 15000))
floor_port=$((game_port + 15000))
"$ROOT/scripts/serve" --port "$game_port" --idle-timeout 30 --max-games 6000 \
  >"$work/serve.log" 2>&1 &
serve=$!
for _ in $(seq 600); do
  grep -q '^trapwalk on' "$work/serve.log" && break
  kill -0 "$serve" 2>/dev/null || { cat "$work/serve.log" >&2; exit 1; }
  sleep 0.2
done
socat TCP-LISTEN:"$floor_port",bind=127.0.0.1,reuseaddr,fork,max-children=6000,backlog=4096 \
  EXEC:"$work/floor_responder",nofork &
floor=$!
sleep 0.5

run() { # NAME PORT PLAYERS [loadgen options...]
  local name=$1 port=$2 players=$3 report status=0
  shift 3
  report=$(node "$ROOT/bench/loadgen/loadgen.js" --port "$port" --players "$players" \
    --random 0 --hostile 0 --ramp "$ramp" --duration "$duration" \
    --game "$ROOT/build/trapwalk" "$@" 2>"$work/run.err") || status=$?
  echo "$name, $players players: $(tail -n 1 "$work/run.err")" >&2
  # A run with a failure holds nobody, whatever its times.
  if [ "$status" -ne 0 ]; then echo "failed"; else
    echo "$report" | node -e 'let t="";process.stdin.on("data",d=>t+=d).on("end",()=>
      console.log(JSON.parse(t).mixed.step_time.all.p99_ms + " ms"))'
  fi
  sleep 5 # the last games end and the machine settles
}
echo "| players | the game: step p99 | the floor: step p99 |"
echo "| --- | --- | --- |"
for n in "${counts[@]}"; do
  g=$(run game "$game_port" "$n")
  f=$(run floor "$floor_port" "$n" --against floor)
  echo "| $n | $g | $f |"
done
