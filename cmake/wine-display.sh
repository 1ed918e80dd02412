#!/usr/bin/env bash
# The X display of a build folder's tests under wine: `wine-display.sh start FOLDER` starts an
# Xvfb of its own (the server picks a free display number) and writes its number to
# FOLDER/display; `wine-display.sh stop FOLDER` ends it. Every test under wine runs on it
# (cmake/wine-run.sh), so that the wine desktop of the shared prefix always has a display,
# whichever test started it, and a window can get the keyboard.
set -uo pipefail
action=$1 folder=$2
case "$action" in
start)
  mkdir -p "$folder"
  rm -f "$folder/display"
  # Detached, its output elsewhere: ctest waits for nothing it left open.
  setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
    3>"$folder/display" </dev/null >"$folder/xvfb.log" 2>&1 &
  echo $! >"$folder/pid"
  for _ in $(seq 200); do
    [ -s "$folder/display" ] && { echo "display :$(cat "$folder/display")"; exit 0; }
    kill -0 "$(cat "$folder/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start:"
  cat "$folder/xvfb.log"
  exit 1
  ;;
stop)
  [ -s "$folder/pid" ] && kill "$(cat "$folder/pid")" 2>/dev/null
  rm -f "$folder/pid" "$folder/display"
  exit 0
  ;;
esac
echo "usage: wine-display.sh start|stop FOLDER" >&2
exit 2
