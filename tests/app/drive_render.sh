#!/usr/bin/env bash
# Drives the real skyloom through the View menu in a real X window (run it inside in_x_server.sh; set
# WINDOW_MANAGER=openbox to run under that window manager): Rendered Mesh with no mesh, Open BTG
# of a good file, the heat map switch, Open BTG of a damaged file. Leaves screenshots and a facts
# file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_render.sh SKYLOOM OUTPUT_FOLDER GOOD_BTG DAMAGED_BTG
set -euo pipefail

program=$1
out=$2
good=$3
damaged=$4
source "$(dirname "$0")/drive_common.sh"

if [ -n "${WINDOW_MANAGER:-}" ]; then
  start_manager "$WINDOW_MANAGER" || exit 1
fi

start_skyloom "$program"
press_splash_ok
main=$(find_window "Skyloom V3")

# View, Rendered Mesh (access letters v, r): no mesh yet.
focus "$main"
xdotool key alt+v r
render=$(find_window "Rendered Mesh")
fact render_window "${render:+yes}"
# Below the main window, so that neither covers the other in the screenshots.
xdotool windowsize --sync "$main" 460 440
xdotool windowmove --sync "$render" 0 500
# The program has painted the window where it now lies (the Help menu opened for that lies over
# the main window, not over this one).
caught_up
shot "$render" no_mesh

# View, Open BTG (v, o) of the good file: the render window follows, the preview shows the overlay.
focus "$main"
xdotool key alt+v o
answer_dialog "Open BTG" "$good"
shot "$render" rendered differs_from no_mesh
shot "$main" opened overlay_over 2000
[ "$(xdotool getwindowname "$render")" = "Rendered Mesh" ] && fact render_still_open yes
shot root screen

# The heat map (access letter e in the render window), then back to the render (r).
focus "$render"
xdotool key alt+e
shot "$render" heat_map differs_from rendered
xdotool key alt+r
shot "$render" rendered_again differs_from heat_map

# Open BTG of the damaged file: a message box, and the mesh stays.
focus "$main"
xdotool key alt+v o
answer_dialog "Open BTG" "$damaged"
box=$(find_window "Open BTG Error " || true)
fact damaged_box "${box:+yes}"
if [ -n "$box" ]; then
  shot "$box" damaged
  focus "$box"
  xdotool key Return
  wait_for "the box to close" 15 gone "$box"
fi
caught_up
shot "$render" after_damaged

exit_skyloom
