#!/usr/bin/env bash
# Drives the real skyloom opening files from outside (run it inside in_x_server.sh): a picture
# given on its command line, then a BTG file dropped on its main window from another program;
# then a BTG file on the command line and a picture dropped. With "openbox" as MODE the drags
# happen under that window manager, with "bare" under none. Leaves screenshots (arg_picture,
# drop_btg, arg_btg, drop_picture) and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_open_files.sh SKYLOOM OUTPUT_FOLDER PICTURE BTG DRAG_SOURCE MODE
set -euo pipefail

program=$1
out=$2
picture=$3
btg=$4
drag_source=$5
mode=$6
source "$(dirname "$0")/drive_common.sh"

[ "$mode" = openbox ] && start_manager openbox

# What the shots wait for: the four quadrants' colours over most of each quarter of the preview
# (427 x 320 pixels), and the mesh's overlay.
quadrants_shown() {
  stream -map rgb -storage-type char "$1" - | od -An -v -tu1 -w3 |
    awk '{ n[$1 " " $2 " " $3]++ }
      END { exit !(n["255 0 0"] > 25000 && n["0 255 0"] > 25000 && n["0 0 255"] > 25000 &&
                   n["255 255 0"] > 25000) }'
}
mesh_shown() { overlay_over 500 "$1"; }
quadrants_without_mesh() { quadrants_shown "$1" && overlay_under 20 "$1"; }

# Starts skyloom with FILE ($1): its first window is the main window, with no splash before it;
# photographed once it shows what $3 waits for.
start_with() {
  start_skyloom "$program" "$1"
  main=$(find_window "Skyloom V3")
  fact "$2_first_window_is_main" "$([ "$splash" = "$main" ] && echo yes || echo no)"
  shot "$main" "$2" "$3"
}

# Whether the drag source has said the line $1.
source_said() { grep -qx "$1" "$out/drag.txt"; }

# Drags FILE ($1) from the drag source onto the middle of the preview and drops it there once the
# window there has said it would take it; photographed once it shows what $3 waits for.
drop_on_main() {
  "$drag_source" "$1" >"$out/drag.txt" &
  local source_pid=$! source_window
  source_window=$(search_window --pid "$source_pid")
  eval "$(xdotool getwindowgeometry --shell "$source_window")"
  xdotool mousemove --sync $((X + 60)) $((Y + 40)) mousedown 1
  wait_for "the drag to start" 15 source_said dragging
  local from_x=$((X + 60)) from_y=$((Y + 40))
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # The preview's middle: 120 + 3200, 480 + 2400 twips (221, 192 pixels) into the client area,
  # below a menu bar of about 24 pixels.
  local to_x=$((X + 221)) to_y=$((Y + 216))
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * step / 10)) \
      $((from_y + (to_y - from_y) * step / 10))
  done
  wait_for "the main window to accept the drag" 15 source_said accepted || true
  xdotool mouseup 1
  wait_for "the drag to end" 15 source_said '\(dropped\|refused\)' || true
  fact "$2_drag" "$(grep -x 'dropped\|refused' "$out/drag.txt")"
  shot "$main" "$2" "$3"
  # The main window has taken the file: the source has nothing more to answer.
  kill "$source_pid"
  wait "$source_pid" || true
}

start_with "$picture" arg_picture quadrants_shown
drop_on_main "$btg" drop_btg mesh_shown
exit_skyloom
fact first_exit_status "$(sed -n 's/^exit_status=//p' "$facts" | tail -n 1)"

start_with "$btg" arg_btg mesh_shown
drop_on_main "$picture" drop_picture quadrants_without_mesh
exit_skyloom
