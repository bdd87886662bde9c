#!/usr/bin/env bash
# A record line for every game served: scripts/serve on a free port of 127.0.0.1, then the load
# generator's players (the flag level, the demo level and random mazes, every transcript checked),
# hostile clients of every kind beside them, and short sessions, to some thousand games or more;
# once they are over, the server's log holds exactly one record line for each game, naming the
# player's address (127.0.0.1), a port and how the game ended.
#   records_check.sh [SHORT_SECONDS]   seconds of short sessions (3 unless told)
# Exit status 0 when it passed; a failure says what failed on standard error.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/lib.sh"
. "$ROOT/scripts/hosting.sh"
need_packages "${SERVE_PACKAGES[@]}" nodejs
need_node
short=${1:-3}
idle=6
hostile=2
work=$(mktemp -d)
serve=
trap '[ -z "$serve" ] || kill "$serve" 2>/dev/null || true; rm -rf "$work"' EXIT

# One address, loopback's, plays every game here.
bash "$ROOT/bench/loadgen/quick_run.sh" start "$work/served" --idle-timeout "$idle" \
  --max-per-address 5000 >/dev/null
port=$(cat "$work/served/port")
serve=$(cat "$work/served/pid")

ulimit -n "$(ulimit -Hn)"
node "$ROOT/bench/loadgen/loadgen.js" --port "$port" --players 40 --random 4 --duration 4 \
  --ramp 1 --flag-rate 50 --demo-rate 10 --hostile "$hostile" --long-line-mb 8 \
  --idle-timeout "$idle" --churn "$short" --churn-clients 20 >"$work/report.json" ||
  { echo "records_check: the load run failed:" >&2; cat "$work/report.json" >&2; exit 1; }
# Stopped by its process, which quick_run.sh started in the background: no other shell can wait
# for it, and the log is complete once the engine is gone.
kill "$serve"
for _ in $(seq 100); do
  stat=$(cat /proc/"$serve"/stat 2>/dev/null) || break
  [[ $stat != *') Z '* ]] || break
  sleep 0.1
done
serve=

# The games the run played: two idle sessions, the players' and the short sessions, and the
# hostile clients of each of the five kinds.
games=$(node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1]));
  console.log(2 + r.mixed.sessions + r.churn.sessions + 5 * r.mixed.hostile_per_kind);
' "$work/report.json")
grep ' game ended: ' "$work/served/serve.log" >"$work/records" || true
records=$(wc -l <"$work/records")
well_formed=$(grep -cE '^[0-9/]{10} [0-9:]{8} game ended: client=127\.0\.0\.1 port=[0-9]{1,5} game=[a-z0-9:]+ outcome=(bomb|fake-flag|real-flag|input-ended|input-failed|idle|time-up|stopped|output-stalled|output-failed|refused-level|declined|left|out-of-memory|no-proof-of-work) steps=[0-9]+ seconds=[0-9]+\.[0-9]{3}$' "$work/records" || true)
echo "records_check: $games games, $records record lines, $well_formed of them with the player's address and an outcome:" \
  "$(sed -E 's/.* outcome=([a-z-]+) .*/\1/' "$work/records" | sort | uniq -c | awk '{ printf "%s %s, ", $1, $2 }' | sed 's/, $//')"
failed=0
[ "$games" -ge 1000 ] || { echo "records_check: only $games games were played, fewer than 1,000" >&2; failed=1; }
[ "$records" -eq "$games" ] || { echo "records_check: $records record lines for $games games" >&2; failed=1; }
[ "$well_formed" -eq "$records" ] || {
  echo "records_check: a record without the player's address or an outcome:" >&2
  grep -vE 'client=127\.0\.0\.1 port=[0-9]' "$work/records" | head -5 >&2
  failed=1
}
exit $failed
