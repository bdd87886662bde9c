#!/usr/bin/env bash
# The players a server holds, the game beside the floor: scripts/serve with every limit on, and
# bench/loadgen/floor_responder.c behind the same engine, each loaded in turn by loadgen.js with the
# same players at the same rates (one in five on the flag level at 5 steps a second, the rest on
# the demo level at one), every game's transcript checked. Prints one line per run and a table of
# the step time's 99th percentile, the game's beside the floor's, at each count of players.
#   bench/loadgen/held_beside_floor.sh [PLAYERS...]      (default 2000 2500 3000)
# Seconds of arrival and of play per run: RAMP (60), DURATION (90), as in docs/hosting.md;
# SERVE_CPUS (a taskset list) keeps the games and the floor on those processors; CLIENTS (1) load
# clients share the players, for more players than one client process can play; ONLY (game or
# floor) loads that one alone, to look for the limit of each at counts of its own. A failed run's
# client logs are kept in a folder under TMPDIR (/tmp), named on standard error.
# Loopback only; a run takes RAMP + DURATION and up to a minute more for the last games to end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
. "$ROOT/bench/loadgen/beside_floor.sh"
counts=("${@:-2000 2500 3000}")
# shellcheck disable=SC2206
counts=(${counts[*]})
ramp=${RAMP:-60} duration=${DURATION:-90} clients=${CLIENTS:-1} only=${ONLY:-}
case $only in '' | game | floor) ;; *) echo "held_beside_floor: ONLY is game or floor, not '$only'" >&2 && exit 64 ;; esac
serve_beside_floor 30

# run NAME PORT PLAYERS [loadgen options...]: the players split among CLIENTS load clients at
# once (more than one cannot tell their games apart, so none measures an idle session or counts
# the games left). Each client has at most 1 % of its steps above its own p99, so at most 1 % of
# all steps lie above the highest of them: that highest p99 stands for the run.
run() {
  local name=$1 port=$2 players=$3 status=0 c pid pids=() kept
  shift 3
  for c in $(seq "$clients"); do
    node "$ROOT/bench/loadgen/loadgen.js" --port "$port" \
      --players $(((players + c - 1) / clients)) --random 0 --hostile 0 --ramp "$ramp" \
      --duration "$duration" --beside $((clients - 1)) --game "$ROOT/build/trapwalk" "$@" \
      >"$work/run$c.json" 2>"$work/run$c.err" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
  for c in $(seq "$clients"); do
    echo "$name, $players players, client $c: $(tail -n 1 "$work/run$c.err")" >&2
  done
  # A run with a failure holds nobody, whatever its times; its clients' logs stay behind, since
  # they name what failed (FAILED lines on standard error, the failures in each report).
  if [ "$status" -ne 0 ]; then
    kept=$(mktemp -d "${TMPDIR:-/tmp}/held-$name-$players-XXXX")
    cp "$work"/run*.json "$work"/run*.err "$kept"/ 2>/dev/null || true
    echo "$name, $players players: failed; the clients' logs are in $kept" >&2
    echo "failed"
  else
    cat "$work"/run*.json | node -e 'let t="";process.stdin.on("data",d=>t+=d).on("end",()=>
      console.log(Math.max(...t.split(/\n(?=\{)/).map(r=>JSON.parse(r).mixed.step_time.all.p99_ms))
        + " ms"))'
  fi
  rm -f "$work"/run*.json "$work"/run*.err
  sleep 5 # the last games end and the machine settles
}
echo "| players | the game: step p99 | the floor: step p99 |"
echo "| --- | --- | --- |"
for n in "${counts[@]}"; do
  g=- f=-
  [ "$only" = floor ] || g=$(run game "$game_port" "$n")
  [ "$only" = game ] || f=$(run floor "$floor_port" "$n" --against floor)
  echo "| $n | $g | $f |"
done
