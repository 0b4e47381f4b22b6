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
fact splash_gone "$(wait_for "the splash to go" 15 gone "$splash" && echo yes || echo no)"
# Enlarged to show the whole designed client area (6660 x 6000 twips) below the menu bar.
xdotool windowsize --sync "$main" 460 440
shot "$main" main

focus "$main"
xdotool key alt+h Return
tips=$(find_window "Skyloom V3 Tips")
fact tips_title "$(xdotool getwindowname "$tips")"
shot "$tips" tips
# Escape leaves Tips open. Tips holds the program's input (modal) and changes nothing on a key but
# Enter, so what shows that the Escape has been handled is the Close button lighting up under the
# pointer moved onto it after the key (its middle at 5400 + 907, 5760 + 187 twips).
eval "$(xdotool getwindowgeometry --shell "$tips")"
xdotool mousemove --sync $((X + 5)) $((Y + 5))
shot "$tips" tips_unlit
xdotool key Escape
xdotool mousemove --sync $((X + 420)) $((Y + 396))
tips_answered() {
  gone "$tips" || ! import -window "$tips" -strip png:- | cmp -s - "$out/tips_unlit.png"
}
wait_for "Tips to light its button" 15 tips_answered
fact tips_open_after_escape "$(shows "$tips" && echo yes || echo no)"
xdotool mousemove --sync $((X + 5)) $((Y + 5))
xdotool key Return
fact tips_open_after_enter "$(wait_for "Tips to close" 15 gone "$tips" && echo no || echo yes)"

focus "$main"
xdotool key alt+h a
about=$(find_window "About Skyloom V3")
fact about_title "$(xdotool getwindowname "$about")"
shot "$about" about
xdotool key Escape
fact about_open_after_escape "$(wait_for "About to close" 15 gone "$about" && echo no || echo yes)"

exit_skyloom
settings="$config/Skyloom/Skyloom.ini"
for key in MainLeft MainTop MainWidth MainHeight; do
  fact "stored_$key" "$(sed -n "s/^$key=//p" "$settings" 2>/dev/null)"
done
