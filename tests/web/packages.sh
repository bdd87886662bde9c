#!/usr/bin/env bash
# Installs the npm packages that the browser and WebSocket tests, the load clients they run and
# the page itself need, as their lockfiles pin them: once, before the tests, so that no two of
# them install at once.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"
need_node
for dir in tests/web bench/loadgen web; do
  npm_ready "$ROOT/$dir"
  echo "$dir: npm packages ready"
done
