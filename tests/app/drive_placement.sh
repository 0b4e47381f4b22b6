#!/usr/bin/env bash
# Drives the real skyloom through placement scenarios in a real X window (run it inside
# in_x_server.sh), under the openbox window manager or on the bare server, and writes what the window
# system shows into a facts file (key=value lines) in OUTPUT_FOLDER, with screenshots.
# Usage: drive_placement.sh SKYLOOM OUTPUT_FOLDER openbox|bare SCENARIO...
#   SCENARIO is NAME|STORE|RUN;RUN;... : STORE is MainLeft,MainTop,MainWidth,MainHeight in
#   twips, or empty for a first start; each RUN starts skyloom, presses OK on the splash and
#   takes its blank-separated steps:
#     move:X,Y   puts the outer frame's top-left corner at X, Y pixels
#     maximize   maximizes the window (needs the window manager)
#     minimize   minimizes the window (needs the window manager)
#     help       opens Tips, then About, looks at both and closes them
#     exit       File, Exit
#     close      the close box, through the window manager
# Facts per run, under NAME.N.: start_frame, start_client, start_extents, start_state (as the
# window opened), close_frame (just before the closing step), ended, stored (after the end).
# Frames are x,y,width,height in pixels, read from the window tree, borders included.
set -euo pipefail

program=$1
out=$2
mode=$3
shift 3
source "$(dirname "$0")/drive_common.sh"

root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')

if [ "$mode" = openbox ]; then
  start_openbox || exit 1
fi

# Geometry of window $1 as xwininfo gives it, into ax, ay, width, height, border.
read_geometry() {
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {print "ax=" $NF}  /Absolute upper-left Y/ {print "ay=" $NF}
    /Width:/ {print "width=" $NF}  /Height:/ {print "height=" $NF}  /Border width/ {print "border=" $NF}')"
}

# The outer frame of client window $1: the window right under the root that holds it, with its
# border (openbox draws its outer border as the X border of its frame window).
outer_frame() {
  local window=$1 parent
  while parent=$(xwininfo -children -id "$window" | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [ -n "$parent" ] && [ "$parent" != "$root" ]; do
    window=$parent
  done
  read_geometry "$window"
  echo "$((ax - border)),$((ay - border)),$((width + 2 * border)),$((height + 2 * border))"
}

client_area() {
  read_geometry "$1"
  echo "$ax,$ay,$width,$height"
}

# _NET_FRAME_EXTENTS of window $1 as left,right,top,bottom, or "none".
extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ' | grep . || echo none
}

# The _NET_WM_STATE atoms of window $1, without the prefix, or "none".
net_state() {
  xprop -id "$1" _NET_WM_STATE | sed -n 's/.* = //p' | sed 's/_NET_WM_STATE_//g; s/ //g' | grep . || echo none
}

# Waits until window $1 has stopped moving for a moment (a manager frames and places it in
# several steps), and with a manager until it is framed.
settle() {
  local last= now
  for _ in $(seq 50); do
    now=$(xwininfo -id "$1" | grep -E 'Absolute|Width|Height'; extents "$1")
    if [ "$now" = "$last" ] && { [ "$mode" = bare ] || [ "${now##*$'\n'}" != none ]; }; then return; fi
    last=$now
    sleep 0.05
  done
}

# Gives window $1 the keyboard: the manager activates it; without one it is focused directly.
give_keyboard() {
  if [ "$mode" = openbox ]; then
    timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
  fi
  timeout 5 xdotool windowfocus --sync "$1" || true
  sleep 0.2
}

write_store() {
  mkdir -p "$config/Skyloom"
  if [ -z "$1" ]; then
    rm -f "$config/Skyloom/Skyloom.ini"
    return
  fi
  IFS=, read -r left top width height <<<"$1"
  printf '[Settings]\nMainLeft=%s\nMainTop=%s\nMainWidth=%s\nMainHeight=%s\n' \
    "$left" "$top" "$width" "$height" >"$config/Skyloom/Skyloom.ini"
}

read_store() {
  local values=() key
  for key in MainLeft MainTop MainWidth MainHeight; do
    values+=("$(sed -n "s/^$key=//p" "$config/Skyloom/Skyloom.ini" 2>/dev/null)")
  done
  (IFS=,; echo "${values[*]}")
}

# True once the program has ended, waiting up to 5 s.
ended_soon() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  return 1
}

wait_for_end() {
  if ! ended_soon; then
    fact "$1.ended" no
    kill "$pid"
  else
    fact "$1.ended" yes
  fi
  wait "$pid" || true
  pid=
}

wait_for_state() {
  for _ in $(seq 50); do
    net_state "$1" | grep -q "$2" && break
    sleep 0.1
  done
  settle "$1"
}

# Opens both Help windows from the main window $1 and notes who owns them and where they are.
look_at_help_windows() {
  local main=$1 at=$2 tips about
  shot root "main_$mode"
  give_keyboard "$main"
  xdotool key alt+h Return
  tips=$(find_window "Skyloom V3 Tips")
  settle "$tips"
  fact "$at.tips_transient_for" "$(xprop -id "$tips" WM_TRANSIENT_FOR | sed -n 's/.*# //p')"
  fact "$at.tips_state" "$(net_state "$tips")"
  fact "$at.tips_type" "$(xprop -id "$tips" _NET_WM_WINDOW_TYPE | sed -n 's/.* = //p')"
  fact "$at.tips_actions" "$(xprop -id "$tips" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.* = //p' | sed 's/_NET_WM_ACTION_//g; s/ //g')"
  shot root "tips_$mode"
  give_keyboard "$tips"
  xdotool key Return
  sleep 0.3

  give_keyboard "$main"
  xdotool key alt+h a
  about=$(find_window "About Skyloom V3")
  settle "$about"
  fact "$at.about_transient_for" "$(xprop -id "$about" WM_TRANSIENT_FOR | sed -n 's/.*# //p')"
  fact "$at.about_state" "$(net_state "$about")"
  fact "$at.about_frame" "$(outer_frame "$about")"
  fact "$at.main_frame" "$(outer_frame "$main")"
  fact "$at.main_id" "$(printf '0x%x' "$main")"
  shot root "about_$mode"
  give_keyboard "$about"
  xdotool key Escape
  sleep 0.3
}

run_steps() {
  local main=$1 at=$2 step x y
  shift 2
  for step in "$@"; do
    case $step in
      move:*)
        IFS=, read -r x y <<<"${step#move:}"
        if [ "$mode" = openbox ]; then
          # Gravity 1, north-west: the frame's top-left corner goes to x, y.
          wmctrl -i -r "$main" -e "1,$x,$y,-1,-1"
        else
          timeout 5 xdotool windowmove --sync "$main" "$x" "$y" || true
        fi
        sleep 0.3
        settle "$main"
        ;;
      maximize)
        wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
        wait_for_state "$main" MAXIMIZED_HORZ
        ;;
      minimize)
        timeout 5 xdotool windowminimize --sync "$main" || true
        wait_for_state "$main" HIDDEN
        ;;
      help)
        look_at_help_windows "$main" "$at"
        ;;
      exit)
        fact "$at.close_frame" "$(outer_frame "$main")"
        give_keyboard "$main"
        xdotool key alt+f x
        # On a loaded machine the keys can reach the window before it has the keyboard.
        if ! ended_soon; then
          give_keyboard "$main"
          xdotool key Escape Escape alt+f x
        fi
        wait_for_end "$at"
        ;;
      close)
        fact "$at.close_frame" "$(outer_frame "$main")"
        wmctrl -i -c "$main"
        wait_for_end "$at"
        ;;
    esac
  done
}

for scenario in "$@"; do
  IFS='|' read -r name store runs <<<"$scenario"
  write_store "$store"
  IFS=';' read -r -a run_list <<<"$runs"
  number=0
  for run in "${run_list[@]}"; do
    number=$((number + 1))
    at=$name.$number
    start_skyloom "$program"
    press_splash_ok
    main=$(find_window "Skyloom V3")
    settle "$main"
    fact "$at.start_frame" "$(outer_frame "$main")"
    fact "$at.start_client" "$(client_area "$main")"
    fact "$at.start_extents" "$(extents "$main")"
    fact "$at.start_state" "$(net_state "$main")"
    read -r -a steps <<<"$run"
    run_steps "$main" "$at" "${steps[@]}"
    if [ -n "$pid" ]; then
      fact "$at.ended" no
      kill "$pid"
      wait "$pid" || true
      pid=
    fi
    fact "$at.stored" "$(read_store)"
  done
done
