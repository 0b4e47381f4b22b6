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

# The mean grey of the preview's top-left corner in a shot of the main window (as the test reads
# it): the loaded raw sky lies about 40 levels up, the prepared sky at 0.
sky_grey() { mean_grey 30x30+20+60 "$1"; }
sky_lifted() { [ "$(sky_grey "$1")" -ge 25 ] && [ "$(sky_grey "$1")" -le 60 ]; }
sky_black() { [ "$(sky_grey "$1")" -le 5 ]; }

start_skyloom "$program"
press_splash_ok
main=$(find_window "Skyloom V3")
xdotool windowmove --sync "$main" 0 0

# File, Load Image (access letters f, l) of the raw sky.
focus "$main"
xdotool key alt+f l
answer_dialog "Open" "$picture"
shot "$main" loaded sky_lifted

# View, Prepare Picture (v, p): the preparation shows on the right once worked out (Apply works
# it out itself when it has not been yet).
focus "$main"
xdotool key alt+v p
prepare=$(find_window "Prepare Picture")
fact prepare_window "${prepare:+yes}"
xdotool windowmove --sync "$prepare" 470 0
shot "$prepare" prepare

# Apply (a): the main window's preview shows the prepared picture.
focus "$prepare"
xdotool key alt+a
shot "$main" applied sky_black
shot root screen

# Revert to Loaded Picture (r): the loaded picture again.
focus "$prepare"
xdotool key alt+r
shot "$main" reverted sky_lifted

exit_skyloom
