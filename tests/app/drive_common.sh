# Shared by the scripts that drive the real skyloom under Xvfb, with or without a window
# manager: a facts file, a settings store of its own, and helpers to find, focus and photograph
# windows.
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
    for _ in $(seq 100); do
      if kill -0 "$manager" 2>/dev/null && manager_runs "$name"; then
        return 0
      fi
      sleep 0.1
    done
    end_manager
  done
  echo "$(basename "$0"): $name did not start (see $out/$name.log)" >&2
  return 1
}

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
    for _ in $(seq 20); do
      kill -0 "$manager" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$manager" 2>/dev/null || true
    wait "$manager" 2>/dev/null || true
    manager=
  fi
}

fact() { echo "$1=$2" >>"$facts"; }

# The first visible window that `xdotool search` finds with the options given, waiting up to
# 15 s for one (search_tries tenths of a second, when set). A window that goes away while the
# search looks at it ends that search with an X error (windows come and go while a program
# starts), so each search is tried afresh.
search_window() {
  local found=
  for _ in $(seq "${search_tries:-150}"); do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# The id of the visible window whose name matches $1 exactly, waiting up to 15 s for it.
find_window() {
  search_window --name "^$1\$"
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

# Types a file name into the file dialog titled $1 and accepts it.
answer_dialog() {
  local dialog
  dialog=$(find_window "$1")
  focus "$dialog"
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 0.5
}

# Ends the program through File, Exit (access letter x) and records whether it ended within 5 s
# and, when it did, its exit status.
exit_skyloom() {
  focus "$main"
  xdotool key alt+f x
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fact ended no
    return
  fi
  local status=0
  wait "$pid" || status=$?
  fact ended yes
  fact exit_status "$status"
  pid=
}
