#!/usr/bin/env bash
# A short run of the load generator against scripts/serve, for the test command: a few dozen
# whole games checked byte for byte, random mazes, hostile clients of every kind beside them, a
# few seconds of short sessions, and no game left running afterwards; then the limits every
# game sets on itself (memory, CPU time, run time), and that stopping the server ends the games
# still being played, each with its line. That a game past its memory or CPU limit ends is the
# game's own test (tests/socket_play_test.cpp); here, that the served games carry the limits.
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
  for _ in 1 2 3 4 5; do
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

start_serve --idle-timeout 6 --max-line 4096 --cpu-limit 30 --memory-limit 67108864

# Every game runs under its limits, soft and hard alike: a game's own, read while it waits.
exec 3<>/dev/tcp/127.0.0.1/"$port"
head -c 1 <&3 >/dev/null
engine=$(pgrep -P "$serve" -x socat)
game=$(engine_games "$engine" | head -n 1)
if ! grep -Eq '^Max address space +67108864 +67108864 +bytes' /proc/"$game"/limits ||
  ! grep -Eq '^Max cpu time +30 +30 +seconds' /proc/"$game"/limits; then
  echo "memory and CPU-time limits FAILED: a game's limits are" >&2
  cat /proc/"$game"/limits >&2
  exit 1
fi
exec 3<&-
echo "memory and CPU-time limits: passed"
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

# Stopping the server ends the games still being played: each ends its prompt's line and says
# so.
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
last=$(timeout 5 cat <&3 | tail -n 1 || true)
exec 3<&-
if running "$game"; then
  echo "stopping the server FAILED: its game $game still runs" >&2
  kill "$game"
  exit 1
fi
if [ "$last" != "The server is stopping: goodbye." ]; then
  echo "stopping the server FAILED: the game's last line was '$last'" >&2
  exit 1
fi
echo "stopping the server: passed"
