# shellcheck shell=bash
# What step_cost.sh and held_beside_floor.sh share: the game served by scripts/serve with every
# limit on, and bench/loadgen/floor_responder.c behind the same engine beside it, each on a port of
# its own, both stopped when the caller exits. Every client comes from 127.0.0.1, so one address
# may hold all the games. Sourced after lib.sh and hosting.sh, not run.

# serve_beside_floor IDLE_TIMEOUT: starts both; sets work (a scratch folder), game_port,
# floor_port, engine (scripts/serve's engine, xinetd) and floor (the floor's).
serve_beside_floor() {
  need_packages xinetd gcc nodejs
  work=$(mktemp -d)
  trap beside_floor_cleanup EXIT
  ulimit -n "$(ulimit -Hn)"
  cc -O2 -static -o "$work/floor_responder" "$ROOT/bench/loadgen/floor_responder.c"
  # Both below the range the kernel picks clients' ports from (32768 up), where a session of a run
  # just ended may still hold the port.
  game_port=$((20000 + RANDOM % 6000))
  floor_port=$((game_port + 6000))
  "$ROOT/scripts/serve" --port "$game_port" --idle-timeout "$1" --max-games 14000 \
    --max-per-address 14000 >"$work/serve.log" 2>&1 &
  beside_floor_serve=$!
  for _ in $(seq 600); do
    grep -q '^trapwalk on' "$work/serve.log" && break
    kill -0 "$beside_floor_serve" 2>/dev/null || { cat "$work/serve.log" >&2; exit 1; }
    sleep 0.2
  done
  # shellcheck disable=SC2034 # the caller measures its games
  engine=$(pgrep -P "$beside_floor_serve" -x xinetd)
  floor=$(behind_engine "$floor_port" "$work" "$work/floor_responder")
  # SERVE_CPUS (a taskset list, say 0,1): both engines, and so every game or floor they start, run
  # on those processors alone. On a machine with more cores than the load client can keep busy,
  # the servers then run out of processor time before the client does.
  if [ -n "${SERVE_CPUS:-}" ]; then
    taskset -p -c "$SERVE_CPUS" "$engine" >/dev/null
    taskset -p -c "$SERVE_CPUS" "$floor" >/dev/null
  fi
}

# behind_engine PORT FOLDER PROGRAM [ARG...]: PROGRAM served on 127.0.0.1:PORT by the engine
# scripts/serve runs, configured as it configures it, with room for 14,000 at once from one
# address, in FOLDER; prints the engine's process id once it listens.
behind_engine() {
  local port=$1 folder=$2 config pid
  shift 2
  config=$(mktemp -d "$work/engine-XXXX")
  full_line 14000 14000 >"$config/full"
  engine_config "$port" 127.0.0.1 14000 14000 "$config/full" "$([ "$(id -u)" -ne 0 ] || echo root)" \
    "$@" >"$config/xinetd.conf"
  (cd "$folder" && exec xinetd -dontfork -f "$config/xinetd.conf" -filelog "$config/log") &
  pid=$!
  for _ in $(seq 50); do
    engine_listens "$pid" "$port" && break
    sleep 0.1
  done
  if ! engine_listens "$pid" "$port"; then
    kill "$pid" 2>/dev/null || true
    echo "no engine on port $port: $(cat "$config/log")" >&2
    exit 1
  fi
  echo "$pid"
}

beside_floor_serve='' floor=''
beside_floor_cleanup() {
  [ -z "$beside_floor_serve" ] ||
    { kill "$beside_floor_serve" 2>/dev/null; wait "$beside_floor_serve" 2>/dev/null || true; }
  [ -z "$floor" ] || stop_engine "$floor"
  rm -rf "$work"
}
