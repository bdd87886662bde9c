#!/usr/bin/env bash
# System calls and bytes per key of key play, as a player's terminal window sees them: the built
# game in tmux (under a shell, so that it does not lead its own session and Ctrl-Z is its own),
# traced with strace -f, its keys typed one at a time with a pause after each. Run by hand:
#   bench/key_play_syscalls.sh [KEYS]
# Prints one Markdown table: per key, every system call the game made while the keys came (the
# calls of its start and its end left out), for letters and for arrow keys, and the bytes it
# wrote per key.
set -euo pipefail
. "$(dirname "$0")/../scripts/lib.sh"

KEYS=${1:-200}
need_packages "${GAME_PACKAGES[@]}" tmux strace
configure build -DCMAKE_CXX_COMPILER=g++
build build --target trapwalk trapwalk-level >/dev/null

WORK=$(mktemp -d)
SESSION=trapwalk-syscalls-$$
trap 'tmux kill-session -t "$SESSION" 2>/dev/null || true; rm -rf "$WORK"' EXIT
# A corridor: right and left along the top row for as long as the keys last.
printf '+---+---+---+\n|           |\n+---+---+---+\n|           |\n+---+---+---+\n|         F |\n+---+---+---+\n' \
  >"$WORK/corridor.txt"
"$ROOT/build/trapwalk-level" build "$WORK/corridor.txt" -o "$WORK/corridor.lvl" >/dev/null
tmux new-session -d -s "$SESSION" -x 100 -y 30 bash --norc

# One run of KEYS keys, the pair of keys $1 and $2 in turn; the trace goes to $3.
run() {
  tmux send-keys -t "$SESSION" "TERM=xterm-256color strace -f -tt -o $3 $ROOT/build/trapwalk --keys --no-record $WORK/corridor.lvl" Enter
  sleep 1
  tmux send-keys -t "$SESSION" "$1"
  sleep 0.2
  local mark
  mark=$(date +%H:%M:%S.%N)
  for ((k = 0; k < KEYS / 2; k++)); do
    tmux send-keys -t "$SESSION" "$2"
    sleep 0.02
    tmux send-keys -t "$SESSION" "$1"
    sleep 0.02
  done
  sleep 0.3
  local end
  end=$(date +%H:%M:%S.%N)
  tmux send-keys -t "$SESSION" q
  sleep 0.5
  # The calls between the first key of the run and the last, and the bytes written meanwhile.
  awk -v from="${mark:0:15}" -v to="${end:0:15}" '$2 >= from && $2 <= to' "$3" >"$3.keys"
}

report() {
  local calls writes bytes
  calls=$(wc -l <"$1.keys")
  writes=$(grep -c ' write(1,' "$1.keys" || true)
  bytes=$(grep ' write(1,' "$1.keys" | sed -E 's/.*= ([0-9]+)$/\1/' | awk '{ s += $1 } END { print s + 0 }')
  local per
  per=$(awk -v c="$calls" -v k="$KEYS" 'BEGIN { printf "%.2f", c / k }')
  local kinds
  kinds=$(awk '{ sub(/\(.*/, "", $3); print $3 }' "$1.keys" | sort | uniq -c | sort -rn |
    awk -v k="$KEYS" '{ printf "%s%s %.2f", sep, $2, $1 / k; sep = ", " }')
  echo "| $2 | $per | $kinds | $(awk -v b="$bytes" -v w="$writes" 'BEGIN { printf "%.1f", (w ? b / w : 0) }') |"
}

echo "| $KEYS keys | system calls per key | by kind | bytes per write |"
echo "| --- | --- | --- | --- |"
run l h "$WORK/letters.trace"
report "$WORK/letters.trace" "letters l, h"
run Right Left "$WORK/arrows.trace"
report "$WORK/arrows.trace" "arrow keys"
