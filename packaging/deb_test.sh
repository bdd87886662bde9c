#!/usr/bin/env bash
# Checks the Debian package that scripts/package made in the folder DIR (build-deb/).
#   deb_test.sh lintian DIR   lintian finds neither an error nor a warning
#   deb_test.sh play DIR      unpacked into a scratch root, the installed game and toolkit win the
#                             flag level from an unrelated folder: the game finds its levels
#                             beside its own folder, without TRAPWALK_LEVEL_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: deb_test.sh lintian|play DIR" >&2; exit 64; }
debs=("$2"/trapwalk_*.deb)
[ -f "${debs[0]}" ] || { echo "deb_test: no package in $2 (run scripts/package)" >&2; exit 1; }
deb=${debs[0]}

# lintian warns about running as root, which the test command does on a fresh machine.
lint() {
  local out status=0
  out=$(lintian --fail-on error,warning "$deb" 2>&1) || status=$?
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

case $1 in
  lintian) lint ;;
  play) play ;;
  *) echo "usage: deb_test.sh lintian|play DIR" >&2; exit 64 ;;
esac
