# Shared steps of the end-to-end tests (sourced, not run). Each test runs the
# real program under an X server of its own, in a scratch working directory,
# and cleans up after itself whatever happens.
#
#   source "$(dirname "$0")/lib.sh"
#   e2e_init "$@"          # program, source dir, artifacts dir
#   start_xvfb; make_workdir; start_program; wait_for_window ...

set -euo pipefail

# Seconds that any awaited condition may take: generous, since a loaded machine
# may take many seconds for what takes a fraction of one when it is idle.
DEADLINE=${E2E_DEADLINE:-60}

e2e_init() {
  if [ $# -lt 3 ]; then
    echo "usage: $0 PROGRAM SOURCE_DIR ARTIFACTS_DIR" >&2
    exit 2
  fi
  PROGRAM=$(realpath "$1")
  SOURCE_DIR=$(realpath "$2")
  TEST_NAME=$(basename "$0" .sh)
  ARTIFACTS="$3/$TEST_NAME"
  rm -rf "$ARTIFACTS"
  mkdir -p "$ARTIFACTS"
  XVFB_PID=""
  PROGRAM_PID=""
  WORKDIR=""
  # The program also reads the user's drovik.cfg: none unless a test writes one.
  export XDG_CONFIG_HOME="$ARTIFACTS/config"
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local status=$?
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
  fi
  stop_xvfb
  if [ -n "$WORKDIR" ]; then
    cp "$WORKDIR"/stdout "$WORKDIR"/stderr "$ARTIFACTS"/ 2>/dev/null || true
    rm -rf "$WORKDIR"
  fi
  if [ "$status" -eq 0 ]; then echo "PASS $TEST_NAME"; else echo "FAIL $TEST_NAME (artifacts in $ARTIFACTS)"; fi
  exit "$status"
}

fail() {
  echo "$TEST_NAME: $*" >&2
  exit 1
}

# An Xvfb on a display number it chooses itself (-displayfd), exported as DISPLAY.
# Optional arguments give the screen size (default 1280x1024) and depth (default
# 24). An X server resets when its last client leaves and drops whoever connects
# meanwhile, so a program starting just as a probe (xdotool, xwininfo) ends would
# find no display: -noreset keeps the server as it is.
start_xvfb() {
  local numberFile="$ARTIFACTS/display"
  : >"$numberFile"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x${2:-24}" -nolisten tcp -noreset 3>"$numberFile" >"$ARTIFACTS/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local end=$((SECONDS + DEADLINE))
  while [ "$SECONDS" -lt "$end" ]; do
    if [ -s "$numberFile" ]; then
      export DISPLAY=":$(tr -d '\n' <"$numberFile")"
      unset WAYLAND_DISPLAY SDL_VIDEODRIVER
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.1
  done
  fail "Xvfb gave no display number"
}

# Ends the X server of start_xvfb; a later start_xvfb starts a new one.
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}

# A scratch working directory; "with-assets" copies the models and textures in.
make_workdir() {
  WORKDIR=$(mktemp -d "${TMPDIR:-/tmp}/drovik-e2e-XXXXXX")
  if [ "${1:-with-assets}" = "with-assets" ]; then
    cp -r "$SOURCE_DIR/assets/." "$WORKDIR/"
  fi
}

start_program() {
  (cd "$WORKDIR" && exec "$PROGRAM" >stdout 2>stderr) &
  PROGRAM_PID=$!
}

# Waits until the program has a visible window and prints its X id.
wait_for_window() {
  local id
  id=$(timeout "$DEADLINE" xdotool search --sync --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null | head -n 1) ||
    fail "no window appeared; stderr: $(cat "$WORKDIR/stderr" 2>/dev/null)"
  [ -n "$id" ] || fail "no window appeared"
  echo "$id"
}

# "x y width height" of a window's client area, as xwininfo sees it on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
    END {print x, y, w, h}'
}

# Waits for the program's 640 x 480 window and gives it the keyboard; sets X Y W H
# to its client area.
focus_game_window() {
  local window
  window=$(wait_for_window)
  read -r X Y W H <<<"$(window_geometry "$window")"
  [ "$W $H" = "640 480" ] || fail "window ${W}x$H, expected 640x480"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Saves the screen area x y w h as ARTIFACTS/NAME.png and prints its number of distinct colours.
screenshot_colours() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  local file="$ARTIFACTS/$name.png"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file"
  convert "$file" -format "%k" info:
}

# What a window manager sends when the user clicks a window's close button: a
# WM_DELETE_WINDOW client message. Spoken in raw X11 protocol by Perl, which
# every Debian system has, so the tests need no window manager.
request_close() {
  local window=$1
  local number=${DISPLAY#:}
  number=${number%%.*}
  perl -MIO::Socket::UNIX -e '
    my ($socketPath, $window) = @ARGV;
    my $x = IO::Socket::UNIX->new(Type => SOCK_STREAM, Peer => $socketPath) or die "connect: $!";
    binmode $x;
    sub readn { my $n = shift; my $buf = ""; while (length($buf) < $n) { my $got = sysread($x, my $part, $n - length $buf); die "short read" unless $got; $buf .= $part } $buf }
    syswrite $x, pack("a1 x S S S S x2", "l", 11, 0, 0, 0);
    my $head = readn(8);
    die "X refused the connection" unless unpack("C", $head) == 1;
    readn(4 * unpack("x6 S", $head));
    sub atom {
      my $name = shift;
      my $padded = $name . ("\0" x ((4 - length($name) % 4) % 4));
      syswrite $x, pack("C C S S x2", 16, 0, 2 + length($padded) / 4, length $name) . $padded;
      my $reply = readn(32);
      return unpack("x8 L", $reply);
    }
    my $protocols = atom("WM_PROTOCOLS");
    my $delete = atom("WM_DELETE_WINDOW");
    my $event = pack("C C S L L L L L L L", 33, 32, 0, $window, $protocols, $delete, 0, 0, 0, 0);
    syswrite $x, pack("C C S L L", 25, 0, 11, $window, 0) . $event;
    syswrite $x, pack("C x S", 43, 1);  # GetInputFocus: its reply means the event went out
    readn(32);
  ' "/tmp/.X11-unix/X$number" "$window"
}

# Waits up to the given seconds for the program to end; its exit code goes to EXIT_CODE.
# (Not in a $(...) subshell: only this shell can wait for its child.)
wait_for_exit() {
  local seconds=$1
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
      EXIT_CODE=0
      wait "$PROGRAM_PID" || EXIT_CODE=$?
      PROGRAM_PID=""
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end within $seconds seconds"
}

# Pictures of the window, after `read -r X Y W H <<<"$(window_geometry "$window")"`.
# The HUD's twelve lines stand in the column x 1..200, line k at y 15(k-1)+1..15k.

# The window's picture as ARTIFACTS/NAME.png.
shot() {
  import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$ARTIFACTS/$1.png"
}

# Pixels of a rectangle of shot NAME whose grey level is above PERCENT.
pixels_above() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 percent=$6
  convert "$ARTIFACTS/$name.png" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -threshold "${percent}%" \
    -format "%[fx:round(mean*w*h)]" info:
}
white_pixels() { pixels_above "$1" "$2" "$3" "$4" "$5" 85; }
lit_pixels() { pixels_above "$1" "$2" "$3" "$4" "$5" 8; }

# Pixels that differ between shots A and B inside a rectangle; with "text", only
# the white of the HUD's letters counts, not the scene drawn behind them.
changed_pixels() {
  local a=$1 b=$2 x=$3 y=$4 w=$5 h=$6 only=()
  [ "${7:-}" = text ] && only=(-colorspace Gray -threshold 85%)
  local crops="$ARTIFACTS/crops"
  mkdir -p "$crops"
  convert "$ARTIFACTS/$a.png" -crop "${w}x${h}+${x}+${y}" +repage "${only[@]}" "$crops/a.png"
  convert "$ARTIFACTS/$b.png" -crop "${w}x${h}+${x}+${y}" +repage "${only[@]}" "$crops/b.png"
  compare -metric AE -fuzz 6% "$crops/a.png" "$crops/b.png" null: 2>&1 | awk '{printf "%d\n", $1}' || true
}

# HUD line K of two shots, and of one.
line_changes() { changed_pixels "$1" "$2" 0 $((15 * ($3 - 1) + 1)) 200 15 text; }
line_white() { white_pixels "$1" 0 $((15 * ($2 - 1) + 1)) 200 15; }

# True while the program runs.
program_running() { kill -0 "$PROGRAM_PID" 2>/dev/null; }

# Runs COMMAND... until it succeeds, and fails with MESSAGE if it has not
# within DEADLINE seconds or the program ends meanwhile.
wait_until() {
  local message=$1 end=$((SECONDS + DEADLINE))
  shift
  until "$@"; do
    program_running || fail "$message: the program ended; stderr: $(cat "$WORKDIR/stderr" 2>/dev/null)"
    [ "$SECONDS" -lt "$end" ] || fail "$message within $DEADLINE seconds"
    sleep 0.1
  done
}

# Holds KEY down until COMMAND... succeeds: the game reads the keyboard's state
# once a frame, so how long a hold must be depends on the frame rate; the key's
# effect on the screen says when it has been read.
hold_until() {
  local key=$1 message=$2
  shift 2
  xdotool keydown "$key"
  wait_until "$message" "$@"
  xdotool keyup "$key"
}

# True when shot NAME shows each of the given HUD lines.
hud_shows() {
  local name=$1 line
  shift
  for line in "$@"; do
    [ "$(line_white "$name" "$line")" -ge 8 ] || return 1
  done
}
hud_complete() { shot "$1" && hud_shows "$1" 1 5 6 7 8 9 10 11 12; }

# Frames run once the models are loaded: waits until shot NAME shows the HUD
# with its frame rate line, which comes with the 11th picture, so that the
# counters shown are those of frame updates and not of the start-up picture.
wait_for_hud() { wait_until "no complete HUD in shot $1" hud_complete "$1"; }

# The scene without the HUD column: right of it, and below it.
scene_changes() {
  local right below
  right=$(changed_pixels "$1" "$2" 205 0 435 480)
  below=$(changed_pixels "$1" "$2" 0 185 205 295)
  echo $((right + below))
}
scene_lit() {
  local right below
  right=$(lit_pixels "$1" 205 0 435 480)
  below=$(lit_pixels "$1" 0 185 205 295)
  echo $((right + below))
}
# Lit pixels of the scene away from the target indicator, which stays within
# 120 pixels of the centre: the ships and their bolts.
ships_lit() { echo $(($(scene_lit "$1") - $(lit_pixels "$1" 205 120 240 240))); }

# Waits until two shots a moment apart show the same scene; the later one is NAME.
scene_stands() {
  shot "$1.a"
  sleep 0.3
  shot "$1"
  [ "$(scene_changes "$1.a" "$1")" -eq 0 ]
}
wait_scene_stands() { wait_until "${2:-the scene never stood still}" scene_stands "$1"; }

# The Distance line of two shots a moment apart, the later one NAME, is the same.
distance_stands() {
  shot "$1.a"
  sleep 0.3
  shot "$1"
  hud_shows "$1" 3 && [ "$(line_changes "$1.a" "$1" 3)" -eq 0 ]
}

# The fleet stands at random places all around the player: true when shot NAME
# shows at least LEAST lit pixels of ships and, with "moving", a scene that
# changes while the pilots fly them; otherwise the nose goes down a little.
ships_in_view() {
  local name=$1 least=$2 moving=${3:-}
  shot "$name"
  if [ "$(ships_lit "$name")" -ge "$least" ]; then
    [ -z "$moving" ] && return 0
    sleep 1
    shot "$name.later"
    [ "$(scene_changes "$name" "$name.later")" -gt 0 ] && return 0
  fi
  xdotool keydown w
  sleep 0.3
  xdotool keyup w
  return 1
}

# M stops every ship, the player's included. It goes down as the window shows,
# so that the player stays amid the fleet, where it starts, and again once
# frames run (a key that went down before the window had the keyboard may not
# count); it stays down until the Distance line to the player's stopped target
# stands and ships are in view as ships_in_view LEAST [moving] sees them, with
# the whole HUD, in shot NAME.
find_stopped_ships() {
  local name=$1 least=$2 moving=${3:-}
  xdotool keydown m
  wait_for_hud "$name"
  xdotool keyup m
  xdotool keydown m
  wait_until "M did not stop the ships: the Distance line never stood still" distance_stands "$name"
  wait_until "no ships came into view${moving:+ that the pilots move}" ships_in_view "$name" "$least" "$moving"
  xdotool keyup m
}
