#!/usr/bin/env bash
# Drives the real skyloom through the mesh commands in a real X window (run it inside in_x_server.sh,
# no window manager): Generate BTG with the real mesher, BTG Mesh Properties, Save BTG As, Load
# Image of an all-black picture, Redraw Mesh, then the three no-mesh answers. Leaves screenshots
# and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_generate.sh PROGRAM_FOLDER OUTPUT_FOLDER BLACK_PICTURE REDRAW_X REDRAW_Y
# PROGRAM_FOLDER holds copies of skyloom, terra and waitmark.exe; REDRAW_X/Y is the middle of the
# Redraw Mesh button in pixels of the main window.
set -euo pipefail

folder=$1
out=$2
black=$3
redraw_x=$4
redraw_y=$5
source "$(dirname "$0")/drive_common.sh"

# Waits for a message box titled $1, records that it showed, and presses OK (Return).
answer_box() {
  local box
  box=$(find_window "$1" || true)
  fact "box_$2" "${box:+yes}"
  [ -n "$box" ] || return 0
  shot "$box" "$2"
  focus "$box"
  xdotool key Return
  wait_for "the box $1 to close" 15 gone "$box"
}

start_skyloom "$folder/skyloom"
press_splash_ok
main=$(find_window "Skyloom V3")
xdotool windowsize --sync "$main" 460 440
shot "$main" before

# Generate BTG (File, access letter g), then wait for waitmark's flag and the overlay.
flag_set() { [ "$(head -c 1 "$folder/wait.tmp" 2>/dev/null)" = 1 ]; }
focus "$main"
xdotool key alt+f g
wait_for "waitmark's flag" 10 flag_set || true
fact flag "$(head -c 1 "$folder/wait.tmp" 2>/dev/null)"
shot "$main" generated overlay_over 2000

# BTG Mesh Properties has no access letter: the second item down from Load Image.
focus "$main"
xdotool key alt+f Down Down Return
answer_box "Mesh Properties " properties

# Save BTG As (access letter a) to a name without an extension.
focus "$main"
xdotool key alt+f a
answer_dialog "Save" "$out/saved"
fact saved "$(wait_for "the saved BTG file" 15 test -f "$out/saved" && echo yes || echo no)"

# Load Image (access letter l) of the all-black picture: the overlay goes, the mesh stays.
focus "$main"
xdotool key alt+f l
answer_dialog "Open" "$black"
shot "$main" black overlay_under 20

# Redraw Mesh colours the mesh from the black picture: every face goes, nothing is said once the
# program has handled the click.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync $((X + redraw_x)) $((Y + redraw_y)) click 1
caught_up || true
fact box_after_first_redraw "$(named_window_shows 'Redraw Error ' && echo yes || echo no)"

# Now there is no mesh: the three commands say so.
xdotool mousemove --sync $((X + redraw_x)) $((Y + redraw_y)) click 1
answer_box "Redraw Error " no_mesh_redraw
focus "$main"
xdotool key alt+f Down Down Return
answer_box "Mesh Properties Error " no_mesh_properties
focus "$main"
xdotool key alt+f a
answer_box "Save Error " no_mesh_save

exit_skyloom
