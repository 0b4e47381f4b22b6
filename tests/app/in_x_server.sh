#!/usr/bin/env bash
# Runs a command against a fresh Xvfb server of 1280 x 1024 pixels and ends the server after it.
# The server picks a free display number itself and tells it (-displayfd), so tests that run
# side by side never race for one, as xvfb-run --auto-servernum does.
# Usage: in_x_server.sh COMMAND [ARGUMENT...]
set -euo pipefail

exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
# The number comes once the server accepts clients.
read -r -t 30 -u "$numbers" display
export DISPLAY=:$display
"$@"
