#!/usr/bin/env bash
# Drives the real skyloom's Game View in a real X window (run it inside in_x_server.sh), under
# openbox or on the bare server: Open BTG, View, Game View, screenshots facing the middle of the
# picture, the seam and the top pole, with the seam line off (to compare with skyloom-batch) and
# on, one with the grid and the edges, then Save Panorama As. Leaves the screenshots and a facts
# file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_game_view.sh SKYLOOM OUTPUT_FOLDER openbox|bare BTG PANORAMA
set -euo pipefail

program=$1
out=$2
mode=$3
btg=$4
panorama=$5
source "$(dirname "$0")/drive_common.sh"

if [ "$mode" = openbox ]; then
  start_manager openbox || exit 1
fi

start_skyloom "$program"
press_splash_ok
main=$(find_window "Skyloom V3")

# View, Open BTG (access letters v, o), then View, Game View (v, g).
focus "$main"
xdotool key alt+v o
answer_dialog "Open BTG" "$btg"
focus "$main"
xdotool key alt+v g
game=$(find_window "Game View")
fact game_window "${game:+yes}"
[ -n "$game" ] || exit 0
# Wholly on the screen, over the main window.
xdotool windowmove --sync "$game" 0 0
focus "$game"

# Each look is photographed once the view has changed from the look before and then stayed the
# same for half a second (a frame drawn in software can take a good part of that). The first one
# once the view is drawn: a tenth of its pixels differ from its top-left one.
shot_settle=0.5
drawn() {
  stream -map rgb -storage-type char "$1" - | od -An -v -tu1 -w3 |
    awk 'NR == 1 { first = $0 } $0 != first { n++ } END { exit !(n * 10 > NR) }'
}

# Facing the middle (Home), the seam (18 turns of 10 degrees to the right) and the top pole (Home,
# then 9 turns up), first without the seam line (access letter s), then with it. The shots are
# named with the prefix $1; what follows it is the condition of the first look's shot.
looks() {
  xdotool key Home
  shot "$game" "$1middle" "${@:2}"
  xdotool key --delay 20 --repeat 18 Right
  shot "$game" "$1seam" differs_from "$1middle"
  xdotool key Home
  xdotool key --delay 20 --repeat 9 Up
  shot "$game" "$1pole" differs_from "$1seam"
}
xdotool key alt+s
looks plain_ drawn
xdotool key alt+s
looks "" differs_from plain_pole

# The grid (g) and the mesh's edges (e), a little to the right of and above the middle.
xdotool key Home Right Right Up alt+g alt+e
shot "$game" lines differs_from pole
xdotool key alt+g alt+e Home
shot_settle=

# Save Panorama As (p): drawn in software, which a busy machine can make take seconds.
xdotool key alt+p
answer_dialog "Save Panorama As" "$panorama"
fact panorama "$(wait_for "the panorama" 60 test -s "$panorama" && echo yes || echo no)"
[ -s "$panorama" ] || shot root no_panorama

exit_skyloom
