# drovik.exe under Wine, played with key presses and read from the screen: the
# window where the rules put it, ships and the white HUD lines, T, W, S, A and D
# reaching the game through DirectInput, and Escape ending it with exit code 0.
#
# The desktop is 800 x 600, so the back buffer is too (it takes the desktop's
# mode) and Present fits it into the window's client area: the HUD's twelve
# 15-pixel lines come out at 632/800 by 453/600 of their size.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 800x600
make_workdir with-assets
# Three times the default fleet: its random places leave ships in view at start
# however they fall.
printf 'FullScreen 0\nShipCount 600\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
xdotool windowfocus --sync "$window" 2>/dev/null || true

# A 640 x 480 window at (10, 50): Wine's default metrics leave a 632 x 453
# client area inside a 4-pixel frame under a 19-pixel caption.
read -r X Y W H <<<"$(window_geometry "$window")"
[ "$X $Y $W $H" = "14 73 632 453" ] || fail "client area ${W}x$H at $X,$Y, expected 632x453 at 14,73"

shot() { import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$ARTIFACTS/$1.png"; }
pixels_above() {
  convert "$ARTIFACTS/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -colorspace Gray -threshold "${6}%" \
    -format "%[fx:round(mean*w*h)]" info:
}
# With "text", only the white of the HUD's letters counts, not the scene behind them.
changed_pixels() {
  local only=()
  [ "${7:-}" = text ] && only=(-colorspace Gray -threshold 85%)
  convert "$ARTIFACTS/$1.png" -crop "${5}x${6}+${3}+${4}" +repage "${only[@]}" "$ARTIFACTS/a.png"
  convert "$ARTIFACTS/$2.png" -crop "${5}x${6}+${3}+${4}" +repage "${only[@]}" "$ARTIFACTS/b.png"
  compare -metric AE -fuzz 6% "$ARTIFACTS/a.png" "$ARTIFACTS/b.png" null: 2>&1 | awk '{printf "%d\n", $1}' || true
}
# HUD line K (1 to 12) in the client area, and the scene right of the HUD column.
line_top() { echo $(((15 * ($1 - 1) * 453) / 600)); }
line_white() { pixels_above "$1" 0 "$(line_top "$2")" 160 11 85; }
line_changes() { changed_pixels "$1" "$2" 0 "$(line_top "$3")" 160 11 text; }
scene_lit() { pixels_above "$1" 165 0 467 453 8; }
scene_changes() { changed_pixels "$1" "$2" 165 0 467 453; }
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

# Frames run once the models are loaded: the HUD appears with its frame-rate
# line, which comes with the 11th picture (the start-up picture has none), so the
# counters shown are those of frame updates.
hud_up() { shot first && [ "$(pixels_above first 0 0 160 140 85)" -ge 150 ] && hud_shows first 1 9; }
wait_until "no complete HUD in the picture" hud_up

# The statistics lines from the first frame on; the two rates after 11 frames.
for line in 5 6 7 8 10 11 12; do
  [ "$(line_white first "$line")" -ge 8 ] || fail "HUD line $line shows no white text"
done

# M stops every ship, the player's too: held until the Distance line stands
# (the first frames may come before the window has the keyboard), judged over a
# second so that slow frames under load cannot pass for a standstill.
distance_stood() {
  shot "$1.a"
  sleep 1
  shot "$1"
  hud_shows "$1" 3 && [ "$(line_changes "$1.a" "$1" 3)" -eq 0 ]
}
# The fleet stands at random places all around: while M stays down, the nose
# goes down a little at a time until shot "stopped" shows ships, counted as lit
# pixels of the scene away from the target indicator, which stays near the centre.
fleet_in_view() {
  shot stopped
  [ "$(($(scene_lit stopped) - $(pixels_above stopped 202 113 240 228 8)))" -ge 12 ] && return 0
  hold w 0.3
  return 1
}
xdotool keydown m
wait_until "M never stopped the ships: the Distance line keeps changing" distance_stood stopped
wait_until "no ships came into view" fleet_in_view
xdotool keyup m
for line in 1 9; do
  [ "$(line_white stopped "$line")" -ge 8 ] || fail "HUD line $line shows no white text"
done

# K switches the pilots off and the scene stands. K flips the pilots in every
# frame it is down, so each press is judged by what it did: if the scene still
# moves once the bolts in flight have expired, the press flipped them an even
# number of times. Holds of different lengths keep a steady frame rate from
# giving an even count every time.
frozen=no
for attempt in $(seq 20); do
  hold k "$(printf '0.%03d' $((40 + attempt * 37 % 90)))"
  sleep 1.5
  shot "k${attempt}a"
  sleep 1
  shot "k${attempt}b"
  # A standing scene counts only while frames run (the frame-rate line is
  # refreshed every 11 frames): a stalled program also shows one picture twice.
  if [ "$(scene_changes "k${attempt}a" "k${attempt}b")" -eq 0 ] &&
    [ "$(line_changes "k${attempt}a" "k${attempt}b" 1)" -gt 0 ]; then
    frozen=yes
    break
  fi
done
[ "$frozen" = yes ] || fail "K never stopped the fleet's steering"

# T: the next target, on the Target ID line; held until the game has read it
# (once per press, however long the hold).
shot before_t
target_changed() { shot after_t && [ "$(line_changes before_t after_t 2)" -gt 0 ]; }
hold_until t "T did not change the Target ID line" target_changed
for line in 2 3 4; do
  [ "$(line_white after_t "$line")" -ge 8 ] || fail "target line $line is empty after T"
done

# W, S, A, D: each turns the view of the standing scene, held until it has.
view_turned() { shot "turn_$1" && [ "$(scene_changes "$2" "turn_$1")" -gt 0 ]; }
previous=after_t
for key in w s a d; do
  hold_until "$key" "holding ${key^^} did not turn the view" view_turned "$key" "$previous"
  # The next key is judged against a view that has stopped turning.
  wait_scene_stands "turn_$key" "the view kept turning after ${key^^}"
  previous="turn_$key"
done

# Escape ends the program normally: held until it has.
program_running || fail "the program ended before Escape"
xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
