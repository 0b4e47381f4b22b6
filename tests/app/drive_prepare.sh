#!/usr/bin/env bash
# Drives the real skyloom's Prepare Picture window in a real X window (run it inside
# in_x_server.sh), under openbox or on the bare server: Load Image of a raw sky, View, Prepare
# Picture, Apply, Revert to Loaded Picture. Leaves screenshots and a facts file in OUTPUT_FOLDER.
# Usage: drive_prepare.sh SKYLOOM OUTPUT_FOLDER PICTURE openbox|bare
set -euo pipefail

program=$1
out=$2
picture=$3
mode=$4
source "$(dirname "$0")/drive_common.sh"

if [ "$mode" = openbox ]; then start_manager openbox || exit 1; fi

start_skyloom "$program"
press_splash_ok
main=$(find_window "Skyloom V3")
xdotool windowmove --sync "$main" 0 0

# File, Load Image (access letters f, l) of the raw sky.
focus "$main"
xdotool key alt+f l
answer_dialog "Open" "$picture"
shot "$main" loaded

# View, Prepare Picture (v, p): the preparation shows on the right once worked out.
focus "$main"
xdotool key alt+v p
prepare=$(find_window "Prepare Picture")
fact prepare_window "${prepare:+yes}"
xdotool windowmove --sync "$prepare" 470 0
sleep 2
shot "$prepare" prepare

# Apply (a): the main window's preview shows the prepared picture.
focus "$prepare"
xdotool key alt+a
shot "$main" applied
shot root screen

# Revert to Loaded Picture (r): the loaded picture again.
focus "$prepare"
xdotool key alt+r
shot "$main" reverted

exit_skyloom
