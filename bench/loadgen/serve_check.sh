#!/usr/bin/env bash
# scripts/serve checked as an operator runs it, on loopback, with limits of its own on every
# option: the caps (a player past the games of one address, or past all the games, told so in one
# line: caps_check.js, 127.0.0.1 and 127.0.0.2... as the addresses); a level's first screen in one
# piece (first_screen.js: the maze follows the load line at once); and every limit serve passes, read
# from the running processes (/proc/PID/cmdline and /proc/PID/limits): a served game's, and with
# --web the gateway's and those of a game it starts. Then the first screen of the game as systemd's
# socket units start it (systemd-socket-activate --inetd --accept, as Accept=yes does: no systemd
# runs as the init here). And a wrong option of each program refused by that program, in one line
# and status 64, before anything listens. Exit status 0 when all passed; each failure says what failed on standard
# error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
need_packages "${SERVE_PACKAGES[@]}" nodejs systemd
need_node
work=$(mktemp -d)
serve=
stop_serve() {
  if [ -n "$serve" ]; then
    kill "$serve" 2>/dev/null || true
    wait "$serve" 2>/dev/null || true
  fi
  serve=
}
trap 'stop_serve; rm -rf "$work"' EXIT
failed=0
fail() {
  echo "serve_check: $*" >&2
  failed=1
}

# start_serve ARGS...: scripts/serve with ARGS on a port nobody uses, found by trying.
start_serve() {
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    "$ROOT/scripts/serve" --port "$port" "$@" >"$work/serve.log" 2>&1 &
    serve=$!
    for _ in $(seq 1200); do
      grep -Eq '^trapwalk( on|-web: serving)' "$work/serve.log" && return 0
      kill -0 "$serve" 2>/dev/null || break
      sleep 0.2
    done
    wait "$serve" 2>/dev/null || true
    serve=
  done
  echo "serve_check: scripts/serve $* did not start:" >&2
  cat "$work/serve.log" >&2
  exit 1
}

# The arguments of process PID, one a line.
arguments() { tr '\0' '\n' <"/proc/$1/cmdline"; }
# same_lines WHAT WANT GOT: the two lists of lines are the same.
same_lines() {
  [ "$2" = "$3" ] || fail "$1: $(printf '%s' "$3" | paste -sd' '), not $(printf '%s' "$2" | paste -sd' ')"
}
# limited WHAT PID: the game PID runs under 31 s of processor time and 50,000,000 bytes of address
# space, soft and hard alike.
limited() {
  grep -Eq '^Max cpu time +31 +31 +seconds' "/proc/$2/limits" &&
    grep -Eq '^Max address space +50000000 +50000000 +bytes' "/proc/$2/limits" ||
    fail "$1: the limits are $(grep -E '^Max (cpu time|address space)' "/proc/$2/limits" | tr -s ' ' | paste -sd';')"
}

# The plain path.
start_serve --max-games 5 --max-per-address 2 --idle-timeout 27 --max-line 999 --cpu-limit 31 \
  --memory-limit 50000000 --run-time 41
node "$ROOT/bench/loadgen/caps_check.js" --port "$port" --max-games 5 --max-per-address 2 || fail "the caps"
node "$ROOT/bench/loadgen/first_screen.js" --port "$port" || fail "the first screen"
exec 3<>/dev/tcp/127.0.0.1/"$port"
head -c 1 <&3 >/dev/null
game=$(engine_games "$(pgrep -P "$serve" -x xinetd)" | head -n 1)
same_lines "a served game's command line" "$(printf '%s\n' trapwalk --idle-timeout 27 \
  --max-line 999 --cpu-limit 31 --memory-limit 50000000 --run-time 41 --sandbox --log-games)" \
  "$(arguments "$game")"
limited "a served game" "$game"
exec 3<&-
stop_serve
[ "$failed" -ne 0 ] || echo "scripts/serve: the caps told, the first screen whole, the game's limits as given"

# An option of the game's that scripts/serve has no word of its own for reaches every game as given.
start_serve --proof-of-work 2
exec 3<>/dev/tcp/127.0.0.1/"$port"
read -r -t 10 first <&3 || first=
[ "$first" = "== proof-of-work: enabled ==" ] || fail "a game given --proof-of-work 2 began with '$first'"
game=$(engine_games "$(pgrep -P "$serve" -x xinetd)" | head -n 1)
[ "$(arguments "$game" | tail -n 2 | paste -sd' ')" = "--proof-of-work 2" ] ||
  fail "a served game's command line ends in $(arguments "$game" | tail -n 2 | paste -sd' ')"
exec 3<&-
stop_serve

# refused WHO ARGS...: scripts/serve ARGS ends with status 64 and WHO's one line ("serve",
# "trapwalk" or "trapwalk-web") as its last, and never says it serves.
refused() {
  local who=$1 status=0 last
  shift
  "$ROOT/scripts/serve" --port $((20000 + RANDOM % 30000)) "$@" >"$work/refused.log" 2>&1 || status=$?
  last=$(tail -n 1 "$work/refused.log")
  [ "$status" -eq 64 ] && [[ $last == "$who: "* ]] && ! grep -Eq '^trapwalk( on|-web: serving)' "$work/refused.log" ||
    fail "scripts/serve $*: status $status, last line '$last', not $who's refusal with 64"
}
refused trapwalk --idle-timeout x
refused trapwalk --cpu-limit 0
refused trapwalk --memory-limit 4096
refused trapwalk --no-such-option
refused trapwalk --proof-of-work 1000001
refused trapwalk --level-dir ""
refused serve --max-games 0
refused serve --port 65536
refused serve --flag-digest-file "a b"
refused serve --idle-timeout
refused trapwalk --web --run-time 0
refused trapwalk --web --no-such-option
refused trapwalk --web --proof-of-work 5
refused trapwalk-web --web --max-games 0
refused trapwalk-web --web --port 0
refused trapwalk-web --web --origin a/b
refused trapwalk-web --web --trusted-proxy 300.1.1.1
[ "$failed" -ne 0 ] || echo "scripts/serve: the game's own options passed on, each wrong one refused by its program"

# The gateway: its own options and the game it starts for each page.
start_serve --web --max-games 7 --max-per-address 3 --idle-timeout 27 --cpu-limit 31 \
  --memory-limit 50000000 --run-time 41 --origin play.example:8443 --trusted-proxy 127.0.0.2
same_lines "the gateway's command line" "$(printf '%s\n' ./web/gateway/trapwalk-web --port "$port" \
  --page "$ROOT/web" --max-games 7 --max-per-address 3 --origin play.example:8443 \
  --trusted-proxy 127.0.0.2 --idle-timeout 27 \
  --run-time 101 -- ./trapwalk --keys --idle-timeout 27 --max-line 4096 --cpu-limit 31 \
  --memory-limit 50000000 --run-time 41 --sandbox --log-games)" "$(arguments "$serve")"
read -r soft hard < <(awk '/^Max open files/ { print $4, $5 }' "/proc/$serve/limits")
[ "$soft" = "$hard" ] || fail "the gateway's descriptors: $soft of $hard"
npm_ready "$ROOT/bench/loadgen"
node -e '
  const WebSocket = require(process.argv[1] + "/node_modules/ws");
  const ws = new WebSocket(`ws://127.0.0.1:${process.argv[2]}/game`, { origin: "https://play.example:8443", headers: { Host: "play.example:8443" } });
  ws.on("open", () => ws.send(JSON.stringify({ cols: 80, rows: 24 })));
  let text = "";
  ws.on("message", (d) => { text += d.toString("latin1"); if (text.includes("(y/N)")) { console.log("asked"); setTimeout(() => ws.close(), 3000); } });
  ws.on("error", (e) => { console.error(e.message); process.exit(1); });
  setTimeout(() => process.exit(1), 20000);
' "$ROOT/bench/loadgen" "$port" >"$work/page.log" 2>&1 &
page=$!
for _ in $(seq 100); do grep -q asked "$work/page.log" && break; sleep 0.1; done
game=$(pgrep -P "$serve" -x trapwalk | head -n 1 || true)
if [ -z "$game" ]; then
  fail "no game started for a page: $(cat "$work/page.log")"
else
  same_lines "a page's game's command line" "$(printf '%s\n' "$ROOT/build/./trapwalk" --keys --idle-timeout 27 \
    --max-line 4096 --cpu-limit 31 --memory-limit 50000000 --run-time 41 --sandbox --log-games)" \
    "$(arguments "$game")"
  limited "a page's game" "$game"
fi
kill "$page" 2>/dev/null || true
wait "$page" 2>/dev/null || true
stop_serve
[ "$failed" -ne 0 ] || echo "scripts/serve --web: the gateway's options and its games' limits as given"

# Socket activation, one game per connection, on a port nobody uses, found by trying.
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  (cd "$ROOT/build" && exec systemd-socket-activate --inetd --accept --listen 127.0.0.1:"$port" \
    ./trapwalk --idle-timeout 30) 2>"$work/activate.log" &
  serve=$!
  for _ in $(seq 50); do
    engine_listens "$serve" "$port" && break 2
    kill -0 "$serve" 2>/dev/null || break
    sleep 0.1
  done
  stop_serve
done
[ -n "$serve" ] || fail "systemd-socket-activate did not listen: $(cat "$work/activate.log")"
node "$ROOT/bench/loadgen/first_screen.js" --port "$port" || fail "the first screen, socket-activated"
stop_serve
exit $failed
