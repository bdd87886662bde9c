#!/usr/bin/env bash
# A short run of the load generator against scripts/serve, for the test command: a few dozen
# whole games checked byte for byte, random mazes, hostile clients of every kind beside them, a
# few seconds of short sessions, and no game left running afterwards; then the limits on memory,
# CPU time and run time, and that stopping the server ends the games still being played.
# Exit status 0 when all passed. Figures worth quoting come from longer runs (README, "Hosting").
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
work=$(mktemp -d)
serve=
port=
stop_serve() {
  if [ -n "$serve" ]; then
    kill "$serve" 2>/dev/null || true
    wait "$serve" 2>/dev/null || true
  fi
  serve=
}
trap 'stop_serve; rm -rf "$work"' EXIT

# start_serve ARGS...: scripts/serve with ARGS on a port nobody uses, found by trying: serve says
# so when it cannot listen.
start_serve() {
  for try in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    "$ROOT/scripts/serve" --port "$port" "$@" >"$work/serve.log" 2>&1 &
    serve=$!
    for _ in $(seq 600); do
      grep -q '^trapwalk on' "$work/serve.log" && return 0
      kill -0 "$serve" 2>/dev/null || break
      sleep 0.2
    done
    wait "$serve" 2>/dev/null || true
    serve=
  done
  echo "quick_run: scripts/serve did not start:" >&2
  cat "$work/serve.log" >&2
  exit 1
}

start_serve --idle-timeout 6 --max-line 4096

# Every game runs under the memory limit: a game's own limits, read while it waits.
exec 3<>/dev/tcp/127.0.0.1/"$port"
head -c 1 <&3 >/dev/null
engine=$(pgrep -P "$serve" -x socat)
game=$(engine_games "$engine" | head -n 1)
if ! grep -Eq '^Max address space +67108864 +67108864 +bytes' /proc/"$game"/limits; then
  echo "memory limit FAILED: a game's limits are" >&2
  cat /proc/"$game"/limits >&2
  exit 1
fi
exec 3<&-
echo "memory limit: passed"
ulimit -n "$(ulimit -Hn)"
if node "$ROOT/bench/loadgen/loadgen.js" --port "$port" --players 40 --random 4 --duration 4 \
  --ramp 1 --flag-rate 50 --demo-rate 10 --hostile 2 --idle-timeout 6 --churn 2 \
  --churn-clients 10 >"$work/report.json"; then
  echo "hosting load run: passed"
else
  echo "hosting load run FAILED; its report:" >&2
  cat "$work/report.json" >&2
  exit 1
fi
stop_serve

# The CPU-time limit, as the watchdog reads it: of two processes, the one that spins is over a
# second's limit once it has used that much, and the one that waits is not.
( sh -c 'while :; do :; done' & sleep 60 & wait ) &
parent=$!
for _ in $(seq 100); do
  over=$(games_over_limits "$parent" 3600 1)
  [ -z "$over" ] || break
  sleep 0.2
done
spinner=$(pgrep -P "$parent" -x sh || true)
pkill -P "$parent" || true
wait "$parent" 2>/dev/null || true
if [ -z "$spinner" ] || [ "$over" != "$spinner" ]; then
  echo "CPU-time limit FAILED: over the limit '$over', the spinning process '$spinner'" >&2
  exit 1
fi
echo "CPU-time limit: passed"

# The run-time limit: a game kept open past it is ended, and younger games arriving all the
# while are left alone.
start_serve --run-time 3 --idle-timeout 60
if node "$ROOT/bench/loadgen/run_time_check.js" --port "$port" --run-time 3 2>"$work/run_time.log"; then
  echo "run-time limit: passed"
else
  echo "run-time limit FAILED:" >&2
  cat "$work/run_time.log" >&2
  exit 1
fi

# Stopping the server ends the games still being played.
exec 3<>/dev/tcp/127.0.0.1/"$port"
head -c 1 <&3 >/dev/null
game=$(engine_games "$(pgrep -P "$serve" -x socat)" | head -n 1)
stop_serve
# A game ended but not yet waited for (a zombie, state Z) has ended all the same.
running() {
  local stat
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || return 1
  [[ $stat != *') Z '* ]]
}
for _ in $(seq 20); do
  running "$game" || break
  sleep 0.1
done
exec 3<&-
if running "$game"; then
  echo "stopping the server FAILED: its game $game still runs" >&2
  kill "$game"
  exit 1
fi
echo "stopping the server: passed"
