#!/usr/bin/env bash
# The title a desktop shows for the main window is the program's caption and nothing more, in
# both editions, on a real X display.
#   tests/e2e/window_title.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
if ! command -v xvfb-run > /dev/null || ! command -v xwininfo > /dev/null; then
  echo "needs xvfb-run and xwininfo"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

for prog in dravonprog dravonprog-zh; do
  # The window list is read once the main window is up; the program is then stopped.
  HOME="$work/home" QT_QPA_PLATFORM=xcb xvfb-run -a sh -c '
    "$1" > /dev/null 2>&1 &
    p=$!
    for _ in $(seq 150); do
      xwininfo -root -tree | grep -q "Programmer Wizard" && break
      sleep 0.1
    done
    xwininfo -root -tree > "$2"
    kill $p' sh "$build/src/ui/$prog" "$work/$prog.tree"
  titles=$(grep -o '"DravonQ40LAP Programmer Wizard[^"]*"' "$work/$prog.tree" | sort -u)
  if [ "$titles" != '"DravonQ40LAP Programmer Wizard"' ]; then
    echo "$prog: the main window is titled ${titles:-nothing}"
    exit 1
  fi
done
echo "both editions titled by their caption alone"
