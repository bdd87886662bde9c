#!/bin/bash
# The demo level's picture as a browser shows it: trapwalk-level render draws it with contents
# and the winning walk, headless Chromium takes a screenshot, and render_view_check.py finds the
# level's walls, flags, bombs, walk and flag numbers in it.
#   render_view_test.sh BUILD_DIR [SCREENSHOT.png]   (the second keeps the screenshot)
set -euo pipefail
build=$1
chromium=${CHROMIUM:-$(command -v chromium || true)}
# Debian's Python, which python3-pil is installed for, whatever else is first on the PATH.
python=/usr/bin/python3
if [ -z "$chromium" ] || ! "$python" -c 'import PIL' 2>/dev/null; then
  echo "skipped: needs chromium and python3-pil" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$build/trapwalk-level
"$tool" render "$build/level1.lvl" -o "$work/demo.svg" --contents --solution --cell 40
"$tool" show "$build/level1.lvl" >"$work/demo.txt"
"$tool" solve "$build/level1.lvl" >"$work/demo.walk"
# A profile of its own, so that no other Chromium run shares it.
timeout 300 "$chromium" --headless --no-sandbox --hide-scrollbars --user-data-dir="$work/profile" \
  --window-size=800,400 --screenshot="$work/shot.png" "file://$work/demo.svg" >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
[ $# -lt 2 ] || cp "$work/shot.png" "$2"
"$python" "$(dirname "$0")/render_view_check.py" "$work/demo.svg" "$work/demo.txt" "$work/demo.walk" \
  "$work/shot.png"
