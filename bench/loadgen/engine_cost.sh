#!/usr/bin/env bash
# The engines that could start a game per connection, side by side, the same game behind each
# with scripts/serve's limits: what each costs per session, what it adds to the container image,
# and what a player past each cap gets. Per engine: SESSIONS short sessions (short_sessions.js:
# banner, "N", goodbye, every byte checked), 10 at a time, and the processor time of the engine
# and of the games it reaped (/proc/PID/stat), per session; the size of the engine and the shared
# libraries ldd names for it; and caps_check.js with 5 games at most and 2 from one address.
#   bench/loadgen/engine_cost.sh [ENGINE...]     (default tcpserver socat tcpsvd xinetd)
# SESSIONS (2000); ROUNDS (2): each engine measured that many times, in turn. Loopback only.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
need_packages ucspi-tcp socat ipsvd xinetd nodejs
engines=("${@:-tcpserver socat tcpsvd xinetd}")
# shellcheck disable=SC2206
engines=(${engines[*]})
sessions=${SESSIONS:-2000} rounds=${ROUNDS:-2}
build_game >/dev/null 2>&1
cd "$ROOT/build"
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || stop_engine "$pid"; rm -rf "$work"' EXIT
ulimit -n "$(ulimit -Hn)"
game=("$ROOT/build/trapwalk" --idle-timeout 30 --max-line 4096 --cpu-limit 60 --memory-limit 67108864 --run-time 7200)

# start ENGINE PORT GAMES PER_ADDRESS: the engine serving the game; sets pid once it listens.
start() {
  local line
  line=$(full_line "$3" "$4")
  case $1 in
    tcpserver) tcpserver -c "$3" -b 1024 -H -R -l 0 127.0.0.1 "$2" "${game[@]}" 2>/dev/null & ;;
    socat) socat TCP-LISTEN:"$2",bind=127.0.0.1,reuseaddr,fork,max-children="$3",backlog=1024 \
      EXEC:"${game[*]}",nofork 2>/dev/null & ;;
    tcpsvd) tcpsvd -l 0 -c "$3" -C "$4:$line\\n" -b 1024 127.0.0.1 "$2" "${game[@]}" 2>/dev/null & ;;
    xinetd)
      echo "$line" >"$work/full"
      engine_config "$2" 127.0.0.1 "$3" "$4" "$work/full" "$([ "$(id -u)" -ne 0 ] || echo root)" \
        "${game[@]}" >"$work/xinetd.conf"
      xinetd -dontfork -f "$work/xinetd.conf" -filelog "$work/xinetd.log" & ;;
    *) echo "engine_cost: no engine '$1'" >&2 && exit 64 ;;
  esac
  pid=$!
  for _ in $(seq 50); do
    engine_listens "$pid" "$2" && return 0
    sleep 0.1
  done
  echo "engine_cost: $1 did not listen on $2" >&2
  exit 1
}
stop() {
  stop_engine "$pid"
  pid=
}
# The processor time of process $1 and of its children it has waited for, in clock ticks.
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat"; }
# The bytes of the engine and of the libraries it loads.
engine_bytes() {
  local program
  program=$(command -v "$1")
  { echo "$program"; ldd "$program" | grep -o '/[^ ]*'; } | sort -u | xargs -r stat -L -c %s |
    awk '{ n += $1 } END { print n }'
}

declare -A cost=()
for r in $(seq "$rounds"); do
  for engine in "${engines[@]}"; do
    port=$((20000 + RANDOM % 30000))
    start "$engine" "$port" 2000 2000
    before=$(ticks "$pid")
    node "$ROOT/bench/loadgen/short_sessions.js" --port "$port" --sessions "$sessions" --at-once 10 >/dev/null
    sleep 1 # the last games reaped
    us=$((($(ticks "$pid") - before) * 10000 / sessions))
    cost[$engine]+="${cost[$engine]:+, }$us"
    echo "$engine, round $r: $us µs per session" >&2
    stop
  done
done
echo "| engine | engine and games, processor time per session | engine and its libraries | a player over the cap per address | over the cap in all |"
echo "| --- | --- | --- | --- | --- |"
for engine in "${engines[@]}"; do
  port=$((20000 + RANDOM % 30000))
  start "$engine" "$port" 5 2
  out=$(node "$ROOT/bench/loadgen/caps_check.js" --port "$port" --max-games 5 --max-per-address 2 2>&1 || true)
  stop
  told() { if grep -q "over the cap $1" <<<"$out"; then echo "no word"; else echo "one line"; fi; }
  echo "| $engine | ${cost[$engine]} µs | $(($(engine_bytes "$engine") / 1024)) KiB | $(told "per address") | $(told "in all") |"
done
