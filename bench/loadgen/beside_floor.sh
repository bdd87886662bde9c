# shellcheck shell=bash
# What step_cost.sh and held_beside_floor.sh share: the game served by scripts/serve with every
# limit on, and bench/loadgen/floor_responder.c behind the same socat beside it, each on a port of
# its own, both stopped when the caller exits. Sourced after lib.sh and hosting.sh, not run.

# serve_beside_floor IDLE_TIMEOUT: starts both; sets work (a scratch folder), game_port,
# floor_port, engine (scripts/serve's socat) and floor (the floor's socat).
serve_beside_floor() {
  need_packages socat gcc nodejs
  work=$(mktemp -d)
  trap beside_floor_cleanup EXIT
  ulimit -n "$(ulimit -Hn)"
  cc -O2 -static -o "$work/floor_responder" "$ROOT/bench/loadgen/floor_responder.c"
  # Both below the range the kernel picks clients' ports from (32768 up), where a session of a run
  # just ended may still hold the port.
  game_port=$((20000 + RANDOM % 6000))
  floor_port=$((game_port + 6000))
  "$ROOT/scripts/serve" --port "$game_port" --idle-timeout "$1" --max-games 14000 \
    >"$work/serve.log" 2>&1 &
  beside_floor_serve=$!
  for _ in $(seq 600); do
    grep -q '^trapwalk on' "$work/serve.log" && break
    kill -0 "$beside_floor_serve" 2>/dev/null || { cat "$work/serve.log" >&2; exit 1; }
    sleep 0.2
  done
  # shellcheck disable=SC2034 # the caller measures its games
  engine=$(pgrep -P "$beside_floor_serve" -x socat)
  socat TCP-LISTEN:"$floor_port",bind=127.0.0.1,reuseaddr,fork,max-children=14000,backlog=4096 \
    EXEC:"$work/floor_responder",nofork &
  floor=$!
  sleep 0.5
  # SERVE_CPUS (a taskset list, say 0,1): both engines, and so every game or floor they start, run
  # on those processors alone. On a machine with more cores than the load client can keep busy,
  # the servers then run out of processor time before the client does.
  if [ -n "${SERVE_CPUS:-}" ]; then
    taskset -p -c "$SERVE_CPUS" "$engine" >/dev/null
    taskset -p -c "$SERVE_CPUS" "$floor" >/dev/null
  fi
}

beside_floor_serve='' floor=''
beside_floor_cleanup() {
  [ -z "$beside_floor_serve" ] ||
    { kill "$beside_floor_serve" 2>/dev/null; wait "$beside_floor_serve" 2>/dev/null || true; }
  [ -z "$floor" ] || stop_engine "$floor"
  rm -rf "$work"
}
