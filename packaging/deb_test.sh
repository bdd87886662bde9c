#!/usr/bin/env bash
# Checks the Debian package that scripts/package made in the folder DIR (build-deb/).
#   deb_test.sh lintian DIR   lintian finds neither an error nor a warning
#   deb_test.sh play DIR      unpacked into a scratch root, the installed game and toolkit win the
#                             flag level from an unrelated folder: the game finds its levels
#                             beside its own folder, without TRAPWALK_LEVEL_DIR
#   deb_test.sh web DIR       both packages unpacked into a scratch root, the gateway started as
#                             its installed unit starts it (on a free port), every path in the
#                             unit taken from that root: the flag level won through a WebSocket
#                             (tests/web/play_through.js)
# lintian checks both packages, trapwalk and trapwalk-web.
set -euo pipefail
usage="usage: deb_test.sh lintian|play|web DIR"
[ $# -eq 2 ] || { echo "$usage" >&2; exit 64; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
# package NAME: the path of NAME's package in DIR.
package() {
  local debs=("$1"_*.deb)
  [ -f "${debs[0]}" ] || { echo "deb_test: no package $(basename "$1") in $2 (run scripts/package)" >&2; exit 1; }
  echo "${debs[0]}"
}
deb=$(package "$2/trapwalk" "$2")
web_deb=$(package "$2/trapwalk-web" "$2")

# lintian warns about running as root, which the test command does on a fresh machine.
lint() {
  local out status=0
  out=$(lintian --fail-on error,warning "$deb" "$web_deb" 2>&1) || status=$?
  printf '%s\n' "$out" | grep -v 'running with root privileges' || true
  return $status
}

play() {
  local walk
  scratch=$(mktemp -d) # not local: the EXIT trap reads it after the function
  trap 'rm -rf "$scratch"' EXIT
  dpkg-deb -x "$deb" "$scratch/root"
  local root=$scratch/root
  walk=$("$root/usr/games/trapwalk-level" solve "$root/usr/share/trapwalk/level2.lvl")
  mkdir "$scratch/elsewhere"
  cd "$scratch/elsewhere"
  { printf 'y\n4\n'; printf '%s\n' "$walk"; } |
    env -u TRAPWALK_LEVEL_DIR "$root/usr/games/trapwalk" | grep 'Your flag is qarn{'
}

# The unit's command line, its lines joined, one word a line; its working directory.
unit_command() {
  sed -n '/^ExecStart=/,/[^\\]$/p' "$1" | sed -e 's/^ExecStart=//' -e 's/\\$//' | tr -s ' \n' '\n\n' |
    sed '/^$/d'
}
unit_folder() { sed -n 's/^WorkingDirectory=//p' "$1"; }

web() {
  # scratch and gateway are not local: the EXIT trap reads them after the function.
  scratch=$(mktemp -d)
  local root=$scratch/root unit port word words=()
  dpkg-deb -x "$deb" "$root"
  dpkg-deb -x "$web_deb" "$root"
  unit=$root/usr/lib/systemd/system/trapwalk-web.service
  [ -f "$unit" ] || { echo "deb_test: trapwalk-web has no unit trapwalk-web.service" >&2; return 1; }
  port=$((20000 + RANDOM % 30000))
  # The unit's words, each path under the scratch root, on a port of this test's own; the games
  # find their levels in the working directory, as under systemd.
  local options=true given=false previous=
  while IFS= read -r word; do
    [[ $word != /usr/* ]] || word=$root$word
    if $options && [ "$previous" = --port ]; then word=$port given=true; fi
    [ "$word" != -- ] || options=false
    words+=("$word") previous=$word
  done < <(unit_command "$unit")
  $given || words=("${words[0]}" --port "$port" "${words[@]:1}")
  cd "$root$(unit_folder "$unit")"
  "${words[@]}" 2>"$scratch/log" &
  gateway=$!
  trap 'kill "$gateway" 2>/dev/null; wait "$gateway" 2>/dev/null; rm -rf "$scratch"' EXIT
  for _ in $(seq 100); do
    grep -q 'serving' "$scratch/log" && break
    kill -0 "$gateway" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'serving' "$scratch/log" || { echo "deb_test: the unpacked gateway did not serve:" >&2; cat "$scratch/log" >&2; return 1; }
  node "$ROOT/tests/web/play_through.js" --port "$port"
}

case $1 in
  lintian) lint ;;
  play) play ;;
  web) web ;;
  *) echo "$usage" >&2; exit 64 ;;
esac
