#!/bin/bash
# install_test.sh BUILD_DIR [CMAKE]: installs the build in BUILD_DIR into a scratch prefix and
# plays the installed game from an unrelated folder without any environment variable: the levels
# come from the prefix's share/trapwalk beside the game's bin, a level in the working directory
# still comes first, a level found nowhere is reported with the folders searched, and removing
# what the install manifest lists, then its empty folders, leaves nothing behind.
set -u
build=$(cd "$1" && pwd) || exit 1
cmake=${2:-cmake}
scratch=$(mktemp -d)
# An install lists what it wrote in the build folder, the list a user uninstalls with: the one
# from the user's own install is put back afterwards.
manifest=$build/install_manifest.txt
[ -f "$manifest" ] && cp -p "$manifest" "$scratch/manifest"
restore() {
  if [ -f "$scratch/manifest" ]; then cp -p "$scratch/manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$scratch"
}
trap restore EXIT
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
mkdir "$scratch/elsewhere" "$scratch/empty"
cd "$scratch/elsewhere" || exit 1

failed=0
fail() {
  echo "$*" >&2
  failed=1
}

for file in bin/trapwalk bin/trapwalk-level share/trapwalk/level1.lvl share/trapwalk/level2.lvl \
  share/man/man6/trapwalk.6.gz share/man/man1/trapwalk-level.1.gz \
  share/bash-completion/completions/trapwalk share/bash-completion/completions/trapwalk-level \
  share/doc/trapwalk/README.md lib/systemd/system/trapwalk.socket lib/systemd/system/trapwalk@.service \
  share/doc/trapwalk/LICENSE; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

levels=$prefix/share/trapwalk
# play CHOICE: the installed game's output for the menu choice and the flag level's winning walk.
play() {
  { printf 'y\n%s\n' "$1"; "$prefix/bin/trapwalk-level" solve "$levels/level2.lvl"; } |
    env -u TRAPWALK_LEVEL_DIR "$prefix/bin/trapwalk" 2>&1
}

play 4 | grep -q 'Your flag is qarn{' || fail "the installed flag level was not won"

# A level2.lvl in the working directory wins over the installed one: here it is the demo level.
cp "$levels/level1.lvl" level2.lvl
play 4 | grep -qE '(^|> )5 5 3$' || fail "the working directory's level2.lvl was not the one loaded"
rm level2.lvl

# A copy of the game in a folder of its own, with no levels beside it or in a share/ next to it.
mkdir -p "$scratch/bare/bin"
cp "$prefix/bin/trapwalk" "$scratch/bare/bin/"
out=$(printf 'y\n4\n' | TRAPWALK_LEVEL_DIR=$scratch/empty "$scratch/bare/bin/trapwalk" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 2 ] || fail "a level found nowhere ended with status $status, not 2"
case $out in
  "open level2.lvl: No such file or directory (looked in the working directory, $scratch/empty, $scratch/bare/bin, $scratch/bare/share/trapwalk and "*"; TRAPWALK_LEVEL_DIR names another folder)") ;;
  *) fail "a level found nowhere did not name the folders searched: $out" ;;
esac

# Uninstalling as the README says: the files of the manifest, then the folders they leave empty.
xargs rm -f <"$manifest"
xargs -n1 dirname <"$manifest" | sort -u | xargs rmdir -p --ignore-fail-on-non-empty 2>/dev/null
[ ! -e "$prefix" ] || fail "uninstalling left behind: $(cd "$prefix" && find . | tr '\n' ' ')"
exit $failed
