#!/usr/bin/env bash
# Drives the real skyloom in a real X window (run it inside xvfb-run, no window manager): presses
# OK on the splash, checks the main window, opens and closes both Help windows, exits through
# the File menu, and leaves screenshots and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_real_window.sh SKYLOOM OUTPUT_FOLDER
set -euo pipefail

program=$1
out=$2
mkdir -p "$out"
facts="$out/facts.txt"
: >"$facts"

# A real X window, whatever platform the caller's tests run on.
export QT_QPA_PLATFORM=xcb
# A settings store of its own, so the real user's placement is never touched.
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$config"
}
trap cleanup EXIT

fact() { echo "$1=$2" >>"$facts"; }

# The id of the visible window whose name matches $1 exactly, waiting up to 15 s for it.
find_window() {
  timeout 15 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# Gives the keyboard to window $1 (there is no window manager to do it).
focus() {
  xdotool windowfocus --sync "$1"
  sleep 0.3
}

shot() {
  sleep 0.5
  import -window "$1" "$out/$2.png"
}

"$program" &
pid=$!

# The splash has no caption: it is the program's first visible window.
splash=$(timeout 15 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
fact splash_found "${splash:+yes}"
shot root splash
eval "$(xdotool getwindowgeometry --shell "$splash")"
fact splash_geometry "$X,$Y,$WIDTH,$HEIGHT"
# OK lies at 3600, 2520 twips with a size of 735 x 375 in the 4500 x 3000 twips splash.
xdotool mousemove --sync $((X + WIDTH * 3967 / 4500)) $((Y + HEIGHT * 2707 / 3000)) click 1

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

focus "$main"
xdotool key alt+f x
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fact ended no
else
  wait "$pid" && status=0 || status=$?
  fact ended yes
  fact exit_status "$status"
  pid=
fi
settings="$config/Skyloom/Skyloom.ini"
for key in MainLeft MainTop MainWidth MainHeight; do
  fact "stored_$key" "$(sed -n "s/^$key=//p" "$settings" 2>/dev/null)"
done
