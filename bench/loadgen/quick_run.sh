#!/usr/bin/env bash
# A short run of the load generator against scripts/serve, for the test command: a few dozen
# whole games checked byte for byte, random mazes, hostile clients of every kind beside them, a
# few seconds of short sessions, and no game left running afterwards. Exit status 0 when all
# passed. Figures worth quoting come from longer runs (README, "Hosting").
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
serve=
stop() {
  if [ -n "$serve" ]; then
    kill "$serve" 2>/dev/null || true
    wait "$serve" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

# A port nobody uses, found by trying: serve says so when it cannot listen.
for try in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  "$ROOT/scripts/serve" --port "$port" --idle-timeout 6 --max-line 4096 >"$work/serve.log" 2>&1 &
  serve=$!
  for _ in $(seq 600); do
    grep -q '^trapwalk on' "$work/serve.log" && break 2
    kill -0 "$serve" 2>/dev/null || break
    sleep 0.2
  done
  wait "$serve" 2>/dev/null || true
  serve=
done
if [ -z "$serve" ]; then
  echo "quick_run: scripts/serve did not start:" >&2
  cat "$work/serve.log" >&2
  exit 1
fi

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
