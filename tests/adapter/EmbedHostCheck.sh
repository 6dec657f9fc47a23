#!/usr/bin/env bash
# Runs the C host that embeds the preview into a window of its own on a
# private X server (Xvfb on a display it picks itself), once per order in
# which the host ends: the instance destroyed while embedded, the preview
# closed first, the host's window destroyed first.
set -euo pipefail
host=$1
dir=$(mktemp -d -t vlembed.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$dir/display" 2> "$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log"; echo "Xvfb did not start"; exit 1; }
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=":$(head -n1 "$dir/display")"
export QT_QPA_PLATFORM=xcb
for mode in destroy closepreview closehost; do
  echo "--- $mode"
  "$host" "$mode"
done
echo "embedded preview: 3 orders checked"
