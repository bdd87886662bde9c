#!/bin/bash
# Completes command lines of trapwalk-level and trapwalk as bash would on Tab, and compares the
# candidates.
set -u
. /usr/share/bash-completion/bash_completion
. "$(dirname "$0")/trapwalk-level"
. "$(dirname "$0")/trapwalk"
cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch mine.lvl mine.txt mine.svg

# complete LINE: the sorted candidates for the last word of LINE (a trailing blank: a new word).
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local program=${COMP_WORDS[0]}
  "_${program//-/_}" "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

failed=0
expect() {
  local got
  got=$(complete_line "$1")
  [ "$got" = "$2" ] && return
  echo "'$1': got '$got', expected '$2'" >&2
  failed=1
}
expect "trapwalk-level " "--help --version build check flag play probe random render show solve "
expect "trapwalk-level --v" "--version "
expect "trapwalk-level s" "show solve "
expect "trapwalk-level r" "random render "
expect "trapwalk-level render --" "--cell --contents --help --solution "
expect "trapwalk-level render " "mine.lvl "
expect "trapwalk-level render mine.lvl -o " "mine.svg "
expect "trapwalk-level render mine.lvl --cell " ""
expect "trapwalk-level random --" "--help --seed --size "
expect "trapwalk-level build -" "--help -o "
expect "trapwalk-level solve " "mine.lvl "
expect "trapwalk-level play " "mine.lvl mine.svg mine.txt "
expect "trapwalk-level play mine.txt -" "--help --lines "
expect "trapwalk-level build " "mine.lvl mine.svg mine.txt "
expect "trapwalk-level random --size 8 -o " "mine.lvl "
expect "trapwalk-level random --size " ""
expect "trapwalk --" "--ascii --bests --cpu-limit --demo --flag-digest-file --help --idle-timeout \
--keys --level-dir --log-games --max-line --memory-limit --no-record --proof-of-work --random \
--reveal --run-time --sandbox --seed --speed --version "
expect "trapwalk --r" "--random --reveal --run-time "
expect "trapwalk --keys --demo --speed " ""
expect "trapwalk --run-time " ""
expect "trapwalk --proof-of-work " ""
expect "trapwalk --memory-limit 67108864 " "mine.lvl "
expect "trapwalk -k " "mine.lvl "
expect "trapwalk-level probe --" "--flag-digest-file --help --timeout "
expect "trapwalk-level probe " ""
expect "trapwalk-level flag mine.lvl --" "--flag-digest-file --help "
mkdir contest
expect "trapwalk --level-dir " "contest "
expect "trapwalk-level probe 127.0.0.1:4747 " "contest mine.lvl "
exit $failed
