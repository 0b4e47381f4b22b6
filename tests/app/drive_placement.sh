#!/usr/bin/env bash
# Drives the real skyloom through placement scenarios in a real X window (run it inside
# in_x_server.sh), under a window manager or on the bare server, and writes what the window system
# shows into a facts file (key=value lines) in OUTPUT_FOLDER, with screenshots.
# Usage: drive_placement.sh SKYLOOM OUTPUT_FOLDER MODE SCENARIO...
#   MODE is bare (no window manager) or the window manager to run: openbox, icewm, fluxbox,
#   xfwm4, metacity or twm.
#   SCENARIO is NAME|STORE|RUN;RUN;...|SCALE : STORE is MainLeft,MainTop,MainWidth,MainHeight in
#   twips, or empty for a first start; SCALE, when given, is the QT_SCALE_FACTOR skyloom runs
#   with. Each RUN starts skyloom, presses OK on the splash and takes its blank-separated steps:
#     splash:KEY  (first step only) presses KEY instead of clicking OK, the splash left as it
#                 came up
#     move:X,Y    moves the outer frame's top-left corner to X, Y pixels
#     maximize    maximizes the window (needs a manager that follows the common hints)
#     restore     gives a maximized window its normal size again (the same)
#     minimize    minimizes the window (needs a window manager)
#     unminimize  shows a minimized window again (the same)
#     help        opens Tips and About, looks at them and closes them
#     view        opens Rendered Mesh and Vertex Budget Chart and looks at them; they stay open
#     exit        File, Exit
#     close       the close box, through the window manager
# Facts per run, under NAME.N.: main_found, ok_to_main_ms, splash_dismissed (splash:KEY only),
# start_frame, start_client,
# start_extents, start_state (as the window opened), workarea, close_frame (just before the closing step),
# ended, stored (after the end); the help and view steps add WINDOW_transient_for, WINDOW_frame
# and WINDOW_state for tips, about, render, chart, prepare and game, tips_actions and
# tips_motif_functions (the functions the window asks the manager for), and main_frame and
# main_id; a minimize after view adds WINDOW_hidden for the four view windows.
# Frames are x,y,width,height in pixels, read from the window tree, borders included.
set -euo pipefail

program=$1
out=$2
mode=$3
shift 3
source "$(dirname "$0")/drive_common.sh"

root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')

# Every manager here but twm follows the common window-manager hints (moving, maximizing,
# closing and the frame extents by message).
hints=yes
case $mode in
  bare) hints=no ;;
  twm)
    hints=no
    start_manager twm || exit 1
    ;;
  *) start_manager "$mode" || exit 1 ;;
esac

# Geometry of window $1 as xwininfo gives it, into ax, ay, width, height, border.
read_geometry() {
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {print "ax=" $NF}  /Absolute upper-left Y/ {print "ay=" $NF}
    /Width:/ {print "width=" $NF}  /Height:/ {print "height=" $NF}  /Border width/ {print "border=" $NF}')"
}

# The window right under the root that holds client window $1 (the manager's frame).
top_window() {
  local window=$1 parent
  while parent=$(xwininfo -children -id "$window" | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [ -n "$parent" ] && [ "$parent" != "$root" ]; do
    window=$parent
  done
  echo "$window"
}

# The outer frame of client window $1: the client area with the extents the manager gives, where
# it gives them (metacity's frame window reaches beyond its visible frame, for resizing);
# otherwise the window right under the root that holds the client, with its X border (xwininfo's
# upper-left corner is already outside the border).
outer_frame() {
  local sides
  sides=$(extents "$1")
  if [ "$sides" != none ]; then
    IFS=, read -r left right top bottom <<<"$sides"
    read_geometry "$1"
    echo "$((ax - left)),$((ay - top)),$((width + left + right)),$((height + top + bottom))"
  else
    read_geometry "$(top_window "$1")"
    echo "$ax,$ay,$((width + 2 * border)),$((height + 2 * border))"
  fi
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

# The ICCCM state of window $1: Normal, Iconic or Withdrawn (none without a manager).
wm_state() {
  xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p' | grep . || echo none
}

# Whether window $1 has the keyboard focus.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

iconic() { [ "$(wm_state "$1")" = Iconic ]; }

# The screen's work area (x,y,width,height): what the manager leaves free of its panels.
workarea() {
  xprop -root _NET_WORKAREA | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f1-4 | grep . || echo 0,0,1280,1024
}

# Waits until window $1 has stopped moving (a manager frames and places it in several steps, and
# the program may then fit the frame onto the work area): the same geometry for 0.3 s, at most 5 s
# in all; and, with a manager and unless $2 is "unframed" (the splash has no frame), until it is
# framed.
settle() {
  local last= now top same=0
  # No window (one that never showed): nothing to wait for, and xwininfo without a window id
  # would wait for a click.
  [ -n "$1" ] || return 0
  for _ in $(seq 100); do
    top=$(top_window "$1")
    now=$(xwininfo -id "$top" | grep -E 'Absolute|Width|Height'; [ "$top" = "$1" ] || xwininfo -id "$1" | grep -E 'Absolute|Width|Height')
    if [ "$now" = "$last" ] && { [ "$mode" = bare ] || [ "${2:-}" = unframed ] || [ "$top" != "$1" ]; }; then
      same=$((same + 1))
      [ "$same" -ge 6 ] && return
    else
      same=0
    fi
    last=$now
    sleep 0.05
  done
}

# Gives window $1 the keyboard: the manager activates it; without one it is focused directly.
give_keyboard() {
  if [ "$hints" = yes ]; then
    timeout 5 xdotool windowactivate --sync "$1" 2>/dev/null || true
  fi
  timeout 5 xdotool windowfocus --sync "$1" || true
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
  wait_for "skyloom to end" 5 ended "$pid"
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

# Waits until the _NET_WM_STATE of window $1 does (or with "!" before $2, does not) hold $2.
wait_for_state() {
  wait_for "the state of window $1 to be $2" 5 state_is "$1" "$2" || true
  settle "$1"
}

state_is() {
  if [ "${2#!}" != "$2" ]; then
    ! net_state "$1" | grep -q "${2#!}"
  else
    net_state "$1" | grep -q "$2"
  fi
}

# Notes who owns window $2 and where it is, under the name $1.
note_window() {
  fact "$at.$1_transient_for" "$(xprop -id "$2" WM_TRANSIENT_FOR | sed -n 's/.*# //p')"
  fact "$at.$1_frame" "$(outer_frame "$2")"
  fact "$at.$1_state" "$(net_state "$2")"
}

note_main() {
  fact "$at.main_frame" "$(outer_frame "$main")"
  fact "$at.main_id" "$(printf '0x%x' "$main")"
}

# Opens both Help windows from the main window and notes who owns them and where they are.
look_at_help_windows() {
  local tips about
  snapshot root "main_$mode"
  give_keyboard "$main"
  xdotool key alt+h Return
  tips=$(find_window "Skyloom V3 Tips")
  settle "$tips"
  note_window tips "$tips"
  fact "$at.tips_actions" "$(xprop -id "$tips" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.* = //p' | sed 's/_NET_WM_ACTION_//g; s/ //g')"
  fact "$at.tips_motif_functions" "$(xprop -id "$tips" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | cut -d, -f2 | tr -d ' ')"
  snapshot root "tips_$mode"
  give_keyboard "$tips"
  xdotool key Return
  wait_for "Tips to close" 5 gone "$tips" || true

  give_keyboard "$main"
  xdotool key alt+h a
  about=$(find_window "About Skyloom V3")
  settle "$about"
  note_window about "$about"
  note_main
  snapshot root "about_$mode"
  give_keyboard "$about"
  xdotool key Escape
  wait_for "About to close" 5 gone "$about" || true
}

# Opens Rendered Mesh, Vertex Budget Chart, Prepare Picture and Game View from the View menu and
# notes who owns them and where they are; all stay open.
look_at_view_windows() {
  give_keyboard "$main"
  xdotool key alt+v r
  render=$(find_window "Rendered Mesh")
  settle "$render"
  note_window render "$render"
  snapshot root "render_$mode"
  give_keyboard "$main"
  xdotool key alt+v v
  chart=$(find_window "Vertex Budget Chart")
  settle "$chart"
  note_window chart "$chart"
  give_keyboard "$main"
  xdotool key alt+v p
  prepare=$(find_window "Prepare Picture")
  settle "$prepare"
  note_window prepare "$prepare"
  give_keyboard "$main"
  xdotool key alt+v g
  game=$(find_window "Game View")
  settle "$game"
  note_window game "$game"
  note_main
  snapshot root "view_$mode"
}

# Moves the outer frame of window $1 to $2, $3: a manager that follows the hints is asked to, as
# a task bar does; twm's caption bar is dragged with the mouse; without a manager the window is
# moved directly. Returns once the frame has got there (or has not within 5 s) and settled.
move_frame() {
  local client frame x y step
  IFS=, read -r -a client <<<"$(client_area "$1")"
  case $mode in
    bare) timeout 5 xdotool windowmove --sync "$1" "$2" "$3" || true ;;
    twm)
      # twm moves the frame with the pointer while the button is held, and ends the move where
      # it finds the button up: each step waits for the frame to follow before the next, and the
      # button is let go once the frame has got there.
      IFS=, read -r -a frame <<<"$(outer_frame "$1")"
      x=$((frame[0] + frame[2] / 2))
      y=$(((frame[1] + client[1]) / 2))
      timeout 5 xdotool mousemove --sync "$x" "$y" mousedown 1
      for step in 1 2 3 4; do
        timeout 5 xdotool mousemove --sync $((x + ($2 - frame[0]) * step / 4)) \
          $((y + ($3 - frame[1]) * step / 4))
        wait_for "the frame to follow the pointer" 5 frame_at "$1" \
          $((frame[0] + ($2 - frame[0]) * step / 4)) $((frame[1] + ($3 - frame[1]) * step / 4)) ||
          true
      done
      timeout 5 xdotool mouseup 1
      ;;
    # Gravity 1, north-west: the frame's top-left corner goes to x, y; the client keeps its size.
    *) wmctrl -i -r "$1" -e "1,$2,$3,${client[2]},${client[3]}" ;;
  esac
  wait_for "the frame of window $1 to reach $2,$3" 5 frame_at "$1" "$2" "$3" || true
  settle "$1"
}

# Whether the outer frame of window $1 has its top-left corner at $2, $3.
frame_at() { [ "$(outer_frame "$1" | cut -d, -f1-2)" = "$2,$3" ]; }

# Closes window $1 as its close box (or twm's window menu) does: the manager asks the program
# to close it.
close_window() {
  if [ "$hints" = yes ]; then
    wmctrl -i -c "$1"
  else
    # twm's binding of Alt+F4 (f.delete) on the window or, when minimized, on its icon (which
    # WM_STATE names), under the pointer.
    local icon
    icon=$(xprop -id "$1" WM_STATE | sed -n 's/.*icon window: \(0x[0-9a-f]*\).*/\1/p')
    [ "$(wm_state "$1")" = Iconic ] && [ -n "$icon" ] && [ "$((icon))" != 0 ] || icon=$1
    # Icons of the windows it owns may lie over it.
    timeout 5 xdotool windowraise "$icon" mousemove --window "$icon" 5 5 key alt+F4
  fi
}

run_steps() {
  local step x y
  for step in "$@"; do
    case $step in
      splash:*) ;;
      move:*)
        IFS=, read -r x y <<<"${step#move:}"
        move_frame "$main" "$x" "$y"
        ;;
      maximize)
        wmctrl -i -r "$main" -b add,maximized_vert,maximized_horz
        wait_for_state "$main" MAXIMIZED_HORZ
        snapshot root "maximized_${at}"
        ;;
      restore)
        wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz
        wait_for_state "$main" '!MAXIMIZED'
        ;;
      minimize)
        timeout 5 xdotool windowminimize --sync "$main" || true
        wait_for "the main window to be minimized" 5 iconic "$main" || true
        if [ -n "${render:-}" ]; then
          for window in render chart prepare game; do
            fact "$at.${window}_hidden" "$(wait_for "$window to hide" 5 gone "${!window}" && echo yes || echo no)"
          done
        fi
        ;;
      unminimize)
        if [ "$hints" = yes ]; then
          wmctrl -i -a "$main"
        else
          xdotool windowmap "$main"
        fi
        wait_for_state "$main" '!HIDDEN'
        ;;
      help) look_at_help_windows ;;
      view) look_at_view_windows ;;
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
        close_window "$main"
        wait_for_end "$at"
        ;;
    esac
  done
}

# Leaves the splash by the key in the first step ("splash:KEY"), or by clicking OK; the main
# window's id lands in $main. A splash that the key does not leave within 5 s is left by its
# button, so that the run can go on.
leave_splash() {
  main=
  if [ "${1%%:*}" = splash ]; then
    snapshot root "splash_${at}"
    wait_for "the splash to have the keyboard" 5 has_keyboard "$splash" || true
    xdotool key "${1#splash:}"
    main=$(search_seconds=5 search_window --name '^Skyloom V3$')
    fact "$at.splash_dismissed" "${main:+yes}"
  fi
  if [ -z "$main" ]; then
    press_splash_ok
    main=$(find_window "Skyloom V3")
  fi
}

for scenario in "$@"; do
  IFS='|' read -r name store runs scale <<<"$scenario"
  write_store "$store"
  IFS=';' read -r -a run_list <<<"$runs"
  number=0
  for run in "${run_list[@]}"; do
    number=$((number + 1))
    at=$name.$number
    render=
    chart=
    prepare=
    game=
    read -r -a steps <<<"$run"
    start_skyloom env ${scale:+QT_SCALE_FACTOR=$scale} "$program"
    settle "$splash" unframed
    pressed=$(date +%s%N)
    leave_splash "${steps[0]}"
    fact "$at.ok_to_main_ms" "$((($(date +%s%N) - pressed) / 1000000))"
    fact "$at.main_found" "${main:+yes}"
    if [ -z "$main" ]; then
      fact "$at.ended" no
      continue
    fi
    settle "$main"
    fact "$at.start_frame" "$(outer_frame "$main")"
    fact "$at.start_client" "$(client_area "$main")"
    fact "$at.start_extents" "$(extents "$main")"
    fact "$at.start_state" "$(net_state "$main")"
    fact "$at.workarea" "$(workarea)"
    run_steps "${steps[@]}"
    if [ -n "$pid" ]; then
      fact "$at.ended" no
      kill "$pid"
      wait "$pid" || true
      pid=
    fi
    fact "$at.stored" "$(read_store)"
  done
done
