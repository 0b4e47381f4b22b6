#!/usr/bin/env bash
# Drives the real skyloom under the openbox window manager (run it inside in_x_server.sh) through
# the Vertex Budget Chart: opened and closed again while its worker runs, opened again and left to
# finish, then a new picture loaded while it shows (a new run) and the program ended during that
# run. Leaves screenshots and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_budget.sh SKYLOOM OUTPUT_FOLDER PICTURE
set -euo pipefail

program=$1
out=$2
picture=$3
source "$(dirname "$0")/drive_common.sh"

start_manager openbox || exit 1
alive() { kill -0 "$pid" 2>/dev/null && echo yes || echo no; }

start_skyloom "$program"
press_splash_ok
main=$(find_window "Skyloom V3")
wmctrl -i -r "$main" -e "0,0,0,-1,-1"

# View, Vertex Budget Chart (access letters v, v); its id lands in $chart.
open_chart() {
  focus "$main"
  xdotool key alt+v v
  chart=$(find_window "Vertex Budget Chart")
}

# Both curves drawn, in the standard pipeline's blue and Best's orange (the lines are smoothed).
both_curves() {
  [ "$(pixels_near "50 90 170" 24 "$1")" -gt 400 ] &&
    [ "$(pixels_near "230 120 20" 24 "$1")" -gt 400 ]
}

# Opened, and closed through the window manager while the worker runs; the program has handled
# the close once it answers again.
open_chart
fact chart_window "${chart:+yes}"
wmctrl -i -c "$chart"
wait_for "the chart to close" 15 gone "$chart"
caught_up || true
fact alive_after_closing_mid_run "$(alive)"

# Opened again beside the main window and photographed once both curves show and it has settled
# (the worker takes a while on a busy machine).
open_chart
wmctrl -i -r "$chart" -e "0,480,0,-1,-1"
shot_seconds=60 shot "$chart" chart both_curves
shot root screen

# A new picture while the chart shows starts a new run; the program is ended during it.
focus "$main"
xdotool key alt+f l
answer_dialog "Open" "$picture"
fact alive_after_new_picture "$(alive)"
exit_skyloom
