#!/usr/bin/env bash
# Drives the real skyloom in a real X window (run it inside in_x_server.sh, no window manager) through
# two Generate BTG runs whose mesher never ends: the first is cancelled with Escape, the second
# with a click on the Cancel button. Leaves screenshots and a facts file (key=value lines) in
# OUTPUT_FOLDER.
# Usage: drive_cancel.sh PROGRAM_FOLDER OUTPUT_FOLDER CANCEL_X CANCEL_Y
# PROGRAM_FOLDER holds a copy of skyloom, waitmark.exe and a stand-in terra that writes its process
# id to terra.pid and hangs; CANCEL_X/Y is the middle of the Cancel button in pixels of the main
# window.
set -euo pipefail

folder=$1
out=$2
cancel_x=$3
cancel_y=$4
source "$(dirname "$0")/drive_common.sh"

# Generate BTG (File, access letter g), then waits for the mesher to start; its id lands in
# $terra.
generate() {
  rm -f "$folder/terra.pid"
  focus "$main"
  xdotool key alt+f g
  wait_for "the mesher to start" 10 test -s "$folder/terra.pid"
  terra=$(cat "$folder/terra.pid")
}

# Gone, or a zombie: the mesher $terra has ended.
terra_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$terra/stat" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = Z ]
}

# Records whether the mesher $terra ended within a few seconds, and whether any box showed once
# the program has handled the cancel.
record_end() {
  fact "terra_ended_$1" "$(wait_for "the mesher to end" 5 terra_ended && echo yes || echo no)"
  caught_up || true
  fact "box_$1" "$(named_window_shows 'Generate Error ' && echo yes || echo no)"
}

start_skyloom "$folder/skyloom"
press_splash_ok
main=$(find_window "Skyloom V3")
xdotool windowsize --sync "$main" 460 440

generate
shot "$main" waiting
focus "$main"
xdotool key Escape
record_end escape
shot "$main" after_escape differs_from waiting

generate
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync $((X + cancel_x)) $((Y + cancel_y)) click 1
record_end click

exit_skyloom
