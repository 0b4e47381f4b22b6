# Shared by the scripts that drive the real skyloom under Xvfb, with or without a window
# manager: a facts file, a settings store of its own, and helpers to find, focus and photograph
# windows. Every wait is for a condition (a window that shows or goes, a file, a process that
# ends, pixels that settle), with a deadline that ends the run with a message naming what did
# not happen.
# Source it with OUTPUT_FOLDER in $out; start the program with start_skyloom.

mkdir -p "$out"
facts="$out/facts.txt"
: >"$facts"

# A real X window, whatever platform the caller's tests run on.
export QT_QPA_PLATFORM=xcb
# A settings store of its own, so the real user's placement is never touched.
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config
pid=
manager=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  end_manager
  rm -rf "$config"
}
trap cleanup EXIT

# Starts the window manager $1 (openbox, icewm, fluxbox, xfwm4, metacity or twm) as Debian sets it
# up, with a home and configuration folder of its own (no user's settings), and waits until it
# runs: a manager that follows the common window-manager hints names its check window on the
# root; twm, which follows none of them, has made its own windows there. xfwm4 and metacity keep
# their settings on a session bus, so each gets a bus of its own; twm places new windows itself
# (RandomPlacement) instead of waiting for a click, moves windows whole without holding the
# server (so that the tools driving it are not held up), uses the server's built-in font, and
# closes a window on Alt+F4. A manager that
# has not come up within 10 s, or has died, is ended and started again; a run without one would
# test nothing, so after three tries the script fails. Its messages go to MANAGER.log in the output
# folder.
start_manager() {
  local name=$1 attempt command
  mkdir -p "$config/home"
  case $name in
    # fluxbox sets the style's wallpaper with a helper that, without a picture viewer, puts up
    # a message window instead.
    fluxbox)
      mkdir -p "$config/home/.fluxbox"
      echo 'background: none' >"$config/home/.fluxbox/overlay"
      command=(fluxbox)
      ;;
    xfwm4) command=(dbus-run-session -- xfwm4 --compositor=off) ;;
    metacity) command=(dbus-run-session -- metacity) ;;
    twm)
      printf '%s\n' RandomPlacement NoGrabServer OpaqueMove 'TitleFont "fixed"' 'ResizeFont "fixed"' \
        'MenuFont "fixed"' 'IconFont "fixed"' 'IconManagerFont "fixed"' \
        '"F4" = m : window|icon : f.delete' >"$config/twmrc"
      command=(env LC_ALL=C twm -f "$config/twmrc")
      ;;
    *) command=("$name") ;;
  esac
  for attempt in 1 2 3; do
    # A process group of its own, so that ending it ends the bus beside it too.
    HOME=$config/home setsid "${command[@]}" >>"$out/$name.log" 2>&1 &
    manager=$!
    if wait_for "$name to come up" 10 manager_up "$name"; then return 0; fi
    end_manager
  done
  echo "$(basename "$0"): $name did not start (see $out/$name.log)" >&2
  return 1
}

manager_up() { running "$manager" && manager_runs "$1"; }

manager_runs() {
  if [ "$1" = twm ]; then
    xwininfo -root -children | grep -q '^     0x'
  else
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
  fi
}

# Ends the manager's process group; fluxbox can hang in its own shutdown, so what has not ended
# within 2 s is killed.
end_manager() {
  if [ -n "$manager" ]; then
    kill -- "-$manager" 2>/dev/null || true
    wait_for "the window manager to end" 2 ended "$manager" 2>/dev/null || true
    kill -KILL -- "-$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    manager=
  fi
}

fact() { echo "$1=$2" >>"$facts"; }

# Runs the command after the first two arguments every twentieth of a second until it succeeds,
# for up to $2 seconds; past that, says on stderr that it gave up waiting for $1, and fails.
wait_for() {
  local what=$1 seconds=$2 deadline
  shift 2
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    if [ "$(date +%s%N)" -gt "$deadline" ]; then
      echo "$(basename "$0"): gave up after $seconds s waiting for $what" >&2
      return 1
    fi
    sleep 0.05
  done
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# Whether window $1 is mapped and shows on the screen.
shows() { [ "$1" = root ] || xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
gone() { ! shows "$1"; }

# Whether a visible window is named exactly $1.
named_window_shows() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# The first visible window that `xdotool search` finds with the options given, waiting up to
# 15 s for one (search_seconds, when set); nothing, and a message on stderr, when none shows. A
# window that goes away while the search looks at it ends that search with an X error (windows
# come and go while a program starts), so each search is tried afresh.
search_window() {
  found_window=
  wait_for "a window of xdotool search $*" "${search_seconds:-15}" first_window "$@" || true
  echo "$found_window"
}

first_window() {
  found_window=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
  [ -n "$found_window" ]
}

# The id of the visible window whose name matches $1 exactly, waiting up to 15 s for it.
find_window() {
  search_window --name "^$1\$"
}

# Gives the keyboard to window $1 (there is no window manager to do it). --sync returns once the
# server has moved the focus; the keys sent after it reach the program after its focus event.
focus() {
  xdotool windowfocus --sync "$1"
}

# Photographs window $1 into $out/$2.png once it shows and what it shows has settled: two grabs
# shot_settle seconds apart (a tenth unless set) are the same, and the condition after the name,
# when given (a command that gets the grab's file after its arguments), holds for it. Grabs keep
# no time stamps, so that equal pixels are equal bytes. Past a deadline (shot_seconds, 30 s unless
# set) the last grab stays and the run fails with a message naming the shot and the condition.
shot() {
  local window=$1 name=$2 grab="$out/$2.png" previous="$out/.$2.previous.png" deadline
  local seconds=${shot_seconds:-30}
  shift 2
  wait_for "the window of the $name shot to show" 15 shows "$window" || return 1
  deadline=$(($(date +%s%N) + seconds * 1000000000))
  rm -f "$previous"
  while :; do
    import -window "$window" -strip "$grab"
    if [ -f "$previous" ] && cmp -s "$grab" "$previous" && { [ $# = 0 ] || "$@" "$grab"; }; then
      break
    fi
    if [ "$(date +%s%N)" -gt "$deadline" ]; then
      echo "$(basename "$0"): the $name shot did not settle${1:+ with $*} within $seconds s" >&2
      rm -f "$previous"
      return 1
    fi
    cp "$grab" "$previous"
    sleep "${shot_settle:-0.1}"
  done
  rm -f "$previous"
}

# A picture of window $1 as it is now, into $out/$2.png, for a person to look at: no verdict
# reads more of it than that it exists. (A screen with a manager's clock never settles.)
snapshot() {
  import -window "$1" "$out/$2.png"
}

# Conditions on a shot, the shot's file last. The pixels of the picture file $2 that are exactly
# the colour "R G B" $1; those of the file $3 within $2 levels of it in every channel; and the
# mean grey (0..255) of the part $1 (WxH+X+Y) of the file $2.
pixels_of_colour() {
  stream -map rgb -storage-type char "$2" - | od -An -v -tu1 -w3 |
    awk -v want="$1" '$1 " " $2 " " $3 == want { n++ } END { print n + 0 }'
}
pixels_near() {
  stream -map rgb -storage-type char "$3" - | od -An -v -tu1 -w3 |
    awk -v want="$1" -v tolerance="$2" 'BEGIN { split(want, c, " ") }
      { d1 = $1 - c[1]; d2 = $2 - c[2]; d3 = $3 - c[3]
        if (d1 * d1 <= tolerance * tolerance && d2 * d2 <= tolerance * tolerance &&
            d3 * d3 <= tolerance * tolerance) n++ }
      END { print n + 0 }'
}
mean_grey() {
  stream -map i -storage-type char -extract "$1" "$2" - | od -An -v -tu1 -w1 |
    awk '{ sum += $1 } END { print (NR ? int(sum / NR) : -1) }'
}
# The mesh overlay's lines are drawn in grey 200.
overlay_over() { [ "$(pixels_of_colour "200 200 200" "$2")" -gt "$1" ]; }
overlay_under() { [ "$(pixels_of_colour "200 200 200" "$2")" -lt "$1" ]; }
# The shot differs from the earlier shot named $1.
differs_from() { ! cmp -s "$out/$1.png" "$2"; }

# Returns once skyloom has handled every key and click sent to it before: a program handles the
# events that come to it in order, so once its main window has opened its Help menu (access letter
# h) for a key sent now, the earlier ones are done, their windows shown or gone. The menu is closed
# again. Fails, saying so, when the menu does not open (a modal box holds the main window).
caught_up() {
  local before
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort)
  focus "$main"
  xdotool key alt+h
  wait_for "skyloom to open its Help menu" 15 window_opened "$before" || return 1
  xdotool key Escape
  wait_for "the Help menu to close" 15 gone "$opened_window"
}

# Whether skyloom shows a window that is not among the window ids $1; its id lands in
# $opened_window.
window_opened() {
  opened_window=$(comm -13 <(echo "$1") \
    <(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort) | head -n 1)
  [ -n "$opened_window" ]
}

# Starts the program $1 (with the arguments after it) in the background and waits for its first
# window (the splash, when no file is given), whose id lands in $splash.
# Its messages go to the caller's stderr and to skyloom.N.log in the output folder. A program that
# could not reach the X server at all (a test environment fault, reported as such) is started once
# more; any other failure to show the splash is left to the caller's checks.
starts=0
start_skyloom() {
  local attempt log
  for attempt in 1 2; do
    starts=$((starts + 1))
    log="$out/skyloom.$starts.log"
    "$@" 2> >(tee "$log" >&2) &
    pid=$!
    # The splash has no caption: it is the program's first visible window.
    splash=$(search_window --pid "$pid")
    if [ -n "$splash" ] || [ "$attempt" = 2 ] || kill -0 "$pid" 2>/dev/null ||
      ! grep -q "could not connect to display" "$log"; then
      return 0
    fi
    echo "$(basename "$0"): skyloom could not connect to the X server $DISPLAY; starting it again" >&2
    wait "$pid" || true
  done
}

# Presses OK on the splash: it lies at 3600, 2520 twips, 735 x 375, in the 4500 x 3000 twips splash.
# A pointer already where it is sent never reports the move that --sync waits for, so it is put
# beside the button first.
press_splash_ok() {
  eval "$(xdotool getwindowgeometry --shell "$splash")"
  xdotool mousemove $((X + WIDTH * 3967 / 4500 - 20)) $((Y + HEIGHT * 2707 / 3000))
  xdotool mousemove --sync $((X + WIDTH * 3967 / 4500)) $((Y + HEIGHT * 2707 / 3000)) click 1
}

# Types a file name into the file dialog titled $1 and accepts it; returns once the dialog has
# gone.
answer_dialog() {
  local dialog
  dialog=$(find_window "$1")
  focus "$dialog"
  xdotool type --delay 5 "$2"
  xdotool key Return
  wait_for "the $1 dialog to close" 15 gone "$dialog"
}

# Ends the program through File, Exit (access letter x) and records whether it ended within 5 s
# and, when it did, its exit status.
exit_skyloom() {
  focus "$main"
  xdotool key alt+f x
  if ! wait_for "skyloom to end" 5 ended "$pid"; then
    fact ended no
    return
  fi
  local status=0
  wait "$pid" || status=$?
  fact ended yes
  fact exit_status "$status"
  pid=
}
