#!/usr/bin/env bash
# Builds the demonstration (Release, in build/demo) and runs it in a window,
# from the folder that holds its pictures, until the window is closed.
# Without a display (DISPLAY unset) it runs the demonstration for a few
# seconds on a virtual X server instead, saves a screenshot of its window and
# prints the window's title, which carries the frame rate.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/xvfb.sh
scripts/require-packages.sh "${build_packages[@]}" "${display_packages[@]}"

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target zelvor zelvor-rev1 zelvor-x11-probe
pictures="$PWD/$build/app"

if [ -n "${DISPLAY:-}" ]; then
  cd "$pictures"
  exec ./zelvor
fi

echo "No display: running the demonstration on a virtual X server for a few seconds."
start_private_display 1024x768x24
display=$xvfb_display

(cd "$pictures" && DISPLAY="$display" exec ./zelvor) &
demo_pid=$!
probe=("$PWD/$build/tools/zelvor-x11-probe" --display "$display")

"${probe[@]}" wait >/dev/null
"${probe[@]}" pointer 560 430
# The title shows the frame rate once a second.
sleep 4
title=$("${probe[@]}" title)
screenshot="$PWD/$build/screenshot.png"
"${probe[@]}" screenshot "$screenshot"
"${probe[@]}" close
status=0
wait "$demo_pid" || status=$?
demo_pid=""

echo "Window title: $title"
echo "Screenshot:   $screenshot"
exit "$status"
