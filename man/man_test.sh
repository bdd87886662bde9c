#!/bin/sh
# Checks a manual page.
#   man_test.sh lint PAGE             groff renders PAGE without a single warning
#   man_test.sh options PAGE PROGRAM  every option and command PROGRAM --help names (and, for a
#                                     program with commands, each COMMAND --help) is in PAGE
#   man_test.sh version PAGE PROGRAM  the version in PAGE's title is the one PROGRAM --version
#                                     prints, since the page is read as it is in the source tree
set -eu

lint() {
  warnings=$(groff -ww -man -z "$1" 2>&1)
  [ -z "$warnings" ] && return 0
  printf '%s\n' "$warnings" >&2
  return 1
}

# The help texts of a program: its own, and that of each command listed under "Commands:".
help_texts() {
  program=$1
  "$program" --help
  "$program" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' |
    while read -r command; do "$program" "$command" --help; done
}

options() {
  page=$1 program=$2
  # The page as the words it shows: \- is a hyphen, font changes are not text.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$page")
  helps=$(help_texts "$program")
  [ -n "$helps" ] || { echo "$program --help printed nothing" >&2; return 1; }
  names=$({
    printf '%s\n' "$helps" | grep -oE '(^|[][ ,|])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[][ ,|]//'
    printf '%s\n' "$helps" | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
  } | sort -u)
  [ -n "$names" ] || { echo "no options found in $program --help" >&2; return 1; }
  missing=0
  for name in $names; do
    printf '%s\n' "$text" | grep -qE -e "(^|[^A-Za-z0-9-])$name([^A-Za-z0-9-]|\$)" && continue
    echo "$page does not mention $name, which $program --help lists" >&2
    missing=1
  done
  return $missing
}

version() {
  page=$1 program=$2
  # .TH NAME SECTION DATE "trapwalk 1.1.0" ...: the fourth argument's last word.
  shown=$(sed -n 's/^\.TH [^"]*"[^"]* \([^" ]*\)".*/\1/p' "$page")
  built=$("$program" --version | sed -n '1s/.* //p')
  [ -n "$shown" ] && [ "$shown" = "$built" ] && return 0
  echo "$page shows version '$shown', $program --version says '$built'" >&2
  return 1
}

case ${1:-} in
  lint) lint "$2" ;;
  options) options "$2" "$3" ;;
  version) version "$2" "$3" ;;
  *) echo "usage: man_test.sh lint PAGE | options PAGE PROGRAM | version PAGE PROGRAM" >&2; exit 64 ;;
esac
