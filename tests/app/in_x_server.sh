#!/usr/bin/env bash
# Runs a command against a fresh Xvfb server of 1280 x 1024 pixels and ends the server after it.
# The server picks a free display number itself and tells it (-displayfd), so tests that run
# side by side never race for one, as xvfb-run --auto-servernum does. Two servers started at the
# same moment can still both take one number (with -displayfd a server keeps no lock file), so
# servers are started one at a time, under a lock shared by every run of this script; a server
# that does not answer on its number is ended and another one started.
# The server never resets (-noreset): by default it resets when its last client leaves, and a
# client that connects in that moment (a tool that has just ended, the program starting after it,
# on a busy machine) is cut off with "could not connect to display".
# Usage: in_x_server.sh COMMAND [ARGUMENT...]
set -euo pipefail

server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null || true' EXIT
exec {starting}>>"/tmp/skyloom-xvfb-start-$(id -u).lock"
flock "$starting"
for attempt in 1 2 3 4 5; do
  exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null {starting}>&-)
  server=$!
  # The number comes once the server accepts clients.
  if read -r -t 30 -u "$numbers" display && xprop -display ":$display" -root >/dev/null 2>&1 &&
    kill -0 "$server" 2>/dev/null; then
    break
  fi
  kill "$server" 2>/dev/null || true
  server=
  sleep "0.$attempt"
done
flock -u "$starting"
exec {starting}>&-
[ -n "$server" ] || { echo "in_x_server.sh: no X server would start" >&2; exit 1; }
export DISPLAY=:$display
"$@"
