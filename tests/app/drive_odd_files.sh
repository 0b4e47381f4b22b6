#!/usr/bin/env bash
# Drives the real skyloom given odd files on its command line (run it inside in_x_server.sh): a
# picture whose name is not UTF-8, then a named pipe no program writes to. Leaves a screenshot of
# the first (odd_name) and a facts file (key=value lines) in OUTPUT_FOLDER.
# Usage: drive_odd_files.sh SKYLOOM OUTPUT_FOLDER PICTURE
set -euo pipefail

program=$1
out=$2
picture=$3
source "$(dirname "$0")/drive_common.sh"

# What the shot waits for: the four quadrants' colours over most of each quarter of the preview.
quadrants_shown() {
  stream -map rgb -storage-type char "$1" - | od -An -v -tu1 -w3 |
    awk '{ n[$1 " " $2 " " $3]++ }
      END { exit !(n["255 0 0"] > 25000 && n["0 255 0"] > 25000 && n["0 0 255"] > 25000 &&
                   n["255 255 0"] > 25000) }'
}

# A name of bytes 0xff 0xfe, which UTF-8 has no characters for.
odd="$(dirname "$picture")/"$'\xff\xfe'".png"
cp "$picture" "$odd"
start_skyloom "$program" "$odd"
main=$(find_window "Skyloom V3")
shot "$main" odd_name quadrants_shown
exit_skyloom
fact odd_name_exit_status "$(sed -n 's/^exit_status=//p' "$facts" | tail -n 1)"

# The pipe is refused with Load Image's message, before the window waits on it.
pipe="$(dirname "$picture")/pipe"
mkfifo "$pipe"
start_skyloom "$program" "$pipe"
box=$(find_window "Image Load Error ")
fact pipe_refused "$([ -n "$box" ] && echo yes || echo no)"
if [ -n "$box" ]; then
  focus "$box"
  xdotool key Return
  wait_for "the message box to close" 15 gone "$box"
fi
main=$(find_window "Skyloom V3")
exit_skyloom
