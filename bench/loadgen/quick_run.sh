#!/usr/bin/env bash
# The short run of the load generator against scripts/serve, in the pieces the hosting stage's
# CTest tests run (`ctest -L hosting` in build/): a server started as a fixture, the checks
# against it, and its stop, which is checked too. A few dozen whole games checked byte for byte,
# random mazes, hostile clients of every kind beside them, a few seconds of short sessions, and
# no game left running afterwards; the limits every game sets on itself (memory, CPU time, run
# time); stopping the server ends the games still being played, each with its line. That a game
# past its memory or CPU limit ends is the game's own test (tests/line/socket_play_test.cpp);
# here, that the served games carry the limits. Figures worth quoting come from longer runs
# (docs/hosting.md).
#   quick_run.sh start STATE [scripts/serve options...]
#       scripts/serve on a free port in the background, with these options; its port, process
#       and log are kept in the folder STATE for the commands below
#   quick_run.sh limits STATE MEMORY_BYTES CPU_SECONDS   a game carries these limits, soft and hard
#   quick_run.sh load STATE IDLE_SECONDS                 the load run (IDLE_SECONDS: the server's)
#   quick_run.sh run-time STATE SECONDS                  a game past the run time is ended, and
#                                                        younger games left alone
#   quick_run.sh stop STATE   stops the server: a player still connected is told so, and its game
#                             ends; skipped (77) when no server was started in STATE
# Each exits with 0 when it passed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"

usage() {
  sed -n '11,20s/^# \{0,1\}//p' "$0" >&2
  exit 64
}

# start STATE ARGS...: scripts/serve with ARGS on a port nobody uses, found by trying: serve says
# so when it cannot listen. Its output goes to a file, so that nothing holds the test's own
# output open once the server is left running for the tests after this one.
start() {
  local state=$1 serve port
  shift
  # A server left by a run that was cut short goes first.
  if [ -f "$state/pid" ] && running "$(cat "$state/pid")"; then kill "$(cat "$state/pid")"; fi
  rm -rf "$state"
  mkdir -p "$state"
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    "$ROOT/scripts/serve" --port "$port" "$@" </dev/null >"$state/serve.log" 2>&1 &
    serve=$!
    for _ in $(seq 600); do
      if grep -q '^trapwalk on' "$state/serve.log"; then
        echo "$port" >"$state/port"
        echo "$serve" >"$state/pid"
        echo "scripts/serve $* on 127.0.0.1:$port, process $serve"
        return 0
      fi
      kill -0 "$serve" 2>/dev/null || break
      sleep 0.2
    done
    kill "$serve" 2>/dev/null || true
    wait "$serve" 2>/dev/null || true
  done
  echo "quick_run: scripts/serve did not start:" >&2
  cat "$state/serve.log" >&2
  exit 1
}

# served STATE: reads the server's port and process into PORT and SERVE, for the command's caller.
served() {
  [ -f "$1/pid" ] && [ -f "$1/port" ] || { echo "quick_run: no server was started in $1" >&2; exit 1; }
  PORT=$(cat "$1/port")
  SERVE=$(cat "$1/pid")
  running "$SERVE" || { echo "quick_run: the server of $1 ($SERVE) is no longer running" >&2; exit 1; }
}

# running PID: the process runs; one ended but not yet waited for (a zombie, state Z) has ended
# all the same.
running() {
  local stat
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || return 1
  [[ $stat != *') Z '* ]]
}

# first_game: the first game the server's engine started, once a player is connected.
first_game() {
  engine_games "$(pgrep -P "$SERVE" -x xinetd)" | head -n 1
}

# Every game runs under its limits, soft and hard alike: a game's own, read while it waits.
limits() {
  served "$1"
  local memory=$2 cpu=$3 game
  exec 3<>/dev/tcp/127.0.0.1/"$PORT"
  head -c 1 <&3 >/dev/null
  game=$(first_game)
  if ! grep -Eq "^Max address space +$memory +$memory +bytes" /proc/"$game"/limits ||
    ! grep -Eq "^Max cpu time +$cpu +$cpu +seconds" /proc/"$game"/limits; then
    echo "memory and CPU-time limits FAILED: a game's limits are" >&2
    cat /proc/"$game"/limits >&2
    exit 1
  fi
  exec 3<&-
  echo "memory and CPU-time limits: passed"
}

load() {
  served "$1"
  local idle=$2
  # Not local: the EXIT trap reads it after the function.
  report=$(mktemp)
  trap 'rm -f "$report"' EXIT
  ulimit -n "$(ulimit -Hn)"
  if node "$ROOT/bench/loadgen/loadgen.js" --port "$PORT" --players 40 --random 4 --duration 4 \
    --ramp 1 --flag-rate 50 --demo-rate 10 --hostile 2 --idle-timeout "$idle" --churn 2 \
    --churn-clients 10 >"$report"; then
    echo "hosting load run: passed"
  else
    echo "hosting load run FAILED; its report:" >&2
    cat "$report" >&2
    exit 1
  fi
}

# The run-time limit: a game kept open past it is ended, and younger games arriving all the
# while are left alone.
run_time() {
  served "$1"
  # Not local: the EXIT trap reads it after the function.
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  if node "$ROOT/bench/loadgen/run_time_check.js" --port "$PORT" --run-time "$2" 2>"$errors"; then
    echo "run-time limit: passed"
  else
    echo "run-time limit FAILED:" >&2
    cat "$errors" >&2
    exit 1
  fi
}

# Stopping the server ends the games still being played: each ends its prompt's line and says
# so. The folder goes with the server.
stop() {
  local state=$1 game last
  [ -f "$state/pid" ] || { echo "skipped: no server was started in $state" >&2; exit 77; }
  served "$state"
  exec 3<>/dev/tcp/127.0.0.1/"$PORT"
  head -c 1 <&3 >/dev/null
  game=$(first_game)
  kill "$SERVE"
  for _ in $(seq 100); do
    running "$SERVE" || break
    sleep 0.1
  done
  for _ in $(seq 20); do
    running "$game" || break
    sleep 0.1
  done
  last=$(timeout 5 cat <&3 | tail -n 1 || true)
  exec 3<&-
  if running "$SERVE"; then
    echo "stopping the server FAILED: scripts/serve ($SERVE) still runs" >&2
    kill -9 "$SERVE"
    exit 1
  fi
  if running "$game"; then
    echo "stopping the server FAILED: its game $game still runs" >&2
    kill "$game"
    exit 1
  fi
  if [ "$last" != "The server is stopping: goodbye." ]; then
    echo "stopping the server FAILED: the game's last line was '$last'" >&2
    exit 1
  fi
  rm -rf "$state"
  echo "stopping the server: passed"
}

[ $# -ge 2 ] || usage
command=$1
shift
case $command in
  start) start "$@" ;;
  limits) [ $# -eq 3 ] || usage; limits "$@" ;;
  load) [ $# -eq 2 ] || usage; load "$@" ;;
  run-time) [ $# -eq 2 ] || usage; run_time "$@" ;;
  stop) [ $# -eq 1 ] || usage; stop "$@" ;;
  *) usage ;;
esac
