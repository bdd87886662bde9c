#!/usr/bin/env bash
# Checks that every function src/hot_path.txt names is one of the game's: a name the code no longer
# has would leave its function wherever the link puts it, and the step on more pages, unnoticed.
#   bench/hot_path/check.sh GAME HOT_PATH
set -euo pipefail
missing=$(comm -13 <(nm --defined-only "$1" | awk '{ print $3 }' | sort -u) <(sort -u "$2"))
if [ -n "$missing" ]; then
  echo "not functions of $1 (run bench/hot_path/hot_path.sh again):" >&2
  echo "$missing" >&2
  exit 1
fi
echo "$(wc -l <"$2") functions of the hot path, all the game's"
