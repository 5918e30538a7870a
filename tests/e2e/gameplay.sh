# Plays the game the way a person would, with key presses, and reads the
# screen: the HUD and the fleet at start, the views of the throttle and turn
# keys, firing, the target lines and indicator, the detail keys, the pilots
# switched off, and Escape ending the program with exit code 0.
#
# Positions below are in the 640 x 480 window. The HUD's twelve lines stand in
# the column x 1..200, line k at y 15(k-1)+1..15k; the rest is the scene. The
# target indicator sits about 58 pixels from the centre toward the target.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
start_program
window=$(wait_for_window)
read -r X Y W H <<<"$(window_geometry "$window")"
[ "$W $H" = "640 480" ] || fail "window ${W}x$H, expected 640x480"
xdotool windowfocus --sync "$window" 2>/dev/null || true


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

# Holds a key down for a while: the game reads the keyboard's state once a frame.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

program_running || fail "the program ended at start"

wait_for_hud first

# --- At start: white HUD text in the top-left corner, ships in the scene. The
# player flies away from the fleet at full speed, so M stops every ship at once
# (the pilots still turn theirs and fire) and the fleet stays in view.
hold m 0.3
sleep 0.3
shot start
hud=$(white_pixels start 0 0 200 180)
[ "$hud" -ge 150 ] || fail "only $hud white pixels in the HUD corner at start"
for line in 1 5 6 7 8 9 10 11 12; do
  [ "$(line_white start "$line")" -ge 8 ] || fail "HUD line $line is empty at start"
done
# Lit pixels of the scene away from the target indicator near the centre.
ships=$(($(scene_lit start) - $(lit_pixels start 205 120 240 240)))
[ "$ships" -ge 20 ] || fail "the scene shows only $ships lit pixels at start: no ships"

sleep 0.5
shot stopped1
sleep 1
shot stopped2
[ "$(scene_changes stopped1 stopped2)" -gt 0 ] || fail "with the pilots on, the stopped fleet did not move at all"

# --- K switches the pilots off: the fleet stops steering and the scene stands still.
# K flips the pilots in every frame it is down, and how many frames a hold spans
# is up to the frame rate, so each press is judged by what it did: let the bolts
# in flight expire and see whether the scene stands; if it still moves, the press
# flipped the pilots an even number of times and K goes down again. The holds
# differ in length so that no frame rate gives an even count every time.
frozen=no
for attempt in $(seq 20); do
  hold k "$(printf '0.%03d' $((40 + attempt * 37 % 90)))"
  sleep 1.5 # bolts in flight expire after a second
  shot "k${attempt}a"
  sleep 1
  shot "k${attempt}b"
  if [ "$(scene_changes "k${attempt}a" "k${attempt}b")" -eq 0 ]; then
    frozen=yes
    cp "$ARTIFACTS/k${attempt}b.png" "$ARTIFACTS/frozen.png"
    break
  fi
done
[ "$frozen" = yes ] || fail "K never stopped the fleet's steering in $attempt presses"

# --- T: the target lines and the indicator move to the next target.
shot before_t
hold t 0.3
sleep 0.5
shot after_t
for line in 2 3 4; do
  [ "$(line_white after_t "$line")" -ge 8 ] || fail "target line $line is empty after T"
done
[ "$(line_changes before_t after_t 2)" -gt 0 ] || fail "T did not change the target id line"
# Only the indicator moves in the frozen scene: near the centre, nowhere else.
centre=$(changed_pixels before_t after_t 205 120 240 240)
[ "$centre" -gt 0 ] || fail "the target indicator did not move near the centre after T"
outside=$(($(scene_changes before_t after_t) - centre))
[ "$outside" -le 0 ] || fail "T changed $outside scene pixels away from the centre"
[ "$(lit_pixels after_t 205 120 240 240)" -gt 0 ] || fail "no indicator near the centre"

# --- Down and Up change the fleet's detail: the polygon line changes, nothing else moves.
shot detail0
sleep 0.3
shot detail0b
[ "$(line_changes detail0 detail0b 8)" -eq 0 ] || fail "the polygon line changes in a frozen scene"
xdotool key Down
sleep 0.5
shot detail_down
[ "$(line_changes detail0 detail_down 8)" -gt 0 ] || fail "Down did not change the polygon line"
xdotool key Up
sleep 0.5
shot detail_up
[ "$(line_changes detail_down detail_up 8)" -gt 0 ] || fail "Up did not change the polygon line"

# --- Turning keys: each changes the view of the frozen scene.
previous=detail_up
for key in w s a d; do
  hold "$key" 0.3
  sleep 0.3
  shot "turn_$key"
  [ "$(scene_changes "$previous" "turn_$key")" -gt 0 ] || fail "holding ${key^^} did not change the view"
  previous="turn_$key"
done

# --- Tab throttles up: the ship flies, so the Distance line to the standing
# target keeps changing whatever is in view; Left Shift throttles down to a
# standstill and the line and the view stand again.
hold Tab 0.5
shot flying1
sleep 0.5
shot flying2
[ "$(line_changes flying1 flying2 3)" -gt 0 ] || fail "after Tab the Distance line did not change: the ship is not flying"
hold Shift_L 1.5
sleep 0.3
shot braked1
sleep 0.5
shot braked2
[ "$(line_changes braked1 braked2 3)" -eq 0 ] || fail "after Left Shift the Distance line still changes: the ship still flies"
[ "$(scene_changes braked1 braked2)" -eq 0 ] || fail "after Left Shift the view still changes"

# --- Left Control fires: bolts appear in the scene and in the bolt count. A
# bolt flies straight away from the eye, so it shows as more than a dot only in
# the first tenth of a second of its flight; a burst of pictures catches some.
shot guns_idle
xdotool keydown Control_L
seen=0
for n in $(seq 12); do
  shot "guns_firing$n"
  [ "$(scene_changes guns_idle "guns_firing$n")" -gt 0 ] && seen=$((seen + 1))
done
xdotool keyup Control_L
[ "$(line_changes guns_idle guns_firing12 7)" -gt 0 ] || fail "firing did not change the bolt count line"
[ "$seen" -gt 0 ] || fail "no bolts appeared in the scene"
sleep 1.5
shot guns_done
[ "$(line_changes guns_idle guns_done 7)" -eq 0 ] || fail "the bolt count did not come back after the bolts expired"

# --- Escape ends the program normally.
program_running || fail "the program ended before Escape"
hold Escape 0.3
wait_for_exit 20
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
