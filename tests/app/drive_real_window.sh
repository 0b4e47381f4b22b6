#!/usr/bin/env bash
# Drives the real skyloom in a real X window (run it inside in_x_server.sh, no window manager): presses
# OK on the splash, checks the main window, opens and closes both Help windows, exits through
# the File menu, and leaves screenshots and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_real_window.sh SKYLOOM OUTPUT_FOLDER
set -euo pipefail

program=$1
out=$2
source "$(dirname "$0")/drive_common.sh"

start_skyloom "$program"
fact splash_found "${splash:+yes}"
shot root splash
eval "$(xdotool getwindowgeometry --shell "$splash")"
fact splash_geometry "$X,$Y,$WIDTH,$HEIGHT"
press_splash_ok

main=$(find_window "Skyloom V3")
fact main_title "$(xdotool getwindowname "$main")"
eval "$(xdotool getwindowgeometry --shell "$main")"
fact main_geometry "$X,$Y,$WIDTH,$HEIGHT"
sleep 0.5
fact splash_gone "$(xdotool search --onlyvisible --pid "$pid" | grep -qx "$splash" && echo no || echo yes)"
# Enlarged to show the whole designed client area (6660 x 6000 twips) below the menu bar.
xdotool windowsize --sync "$main" 460 440
shot "$main" main

focus "$main"
xdotool key alt+h Return
tips=$(find_window "Skyloom V3 Tips")
fact tips_title "$(xdotool getwindowname "$tips")"
shot "$tips" tips
xdotool key Escape
sleep 0.3
fact tips_open_after_escape "$(xdotool search --onlyvisible --name '^Skyloom V3 Tips$' >/dev/null && echo yes || echo no)"
xdotool key Return
sleep 0.5
fact tips_open_after_enter "$(xdotool search --onlyvisible --name '^Skyloom V3 Tips$' >/dev/null && echo yes || echo no)"

focus "$main"
xdotool key alt+h a
about=$(find_window "About Skyloom V3")
fact about_title "$(xdotool getwindowname "$about")"
shot "$about" about
xdotool key Escape
sleep 0.5
fact about_open_after_escape "$(xdotool search --onlyvisible --name '^About Skyloom V3$' >/dev/null && echo yes || echo no)"

exit_skyloom
settings="$config/Skyloom/Skyloom.ini"
for key in MainLeft MainTop MainWidth MainHeight; do
  fact "stored_$key" "$(sed -n "s/^$key=//p" "$settings" 2>/dev/null)"
done
