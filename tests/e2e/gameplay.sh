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
focus_game_window

# Holds a key down for a while: the game reads the keyboard's state once a frame.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

program_running || fail "the program ended at start"

# --- At start: white HUD text in the top-left corner, ships in the scene. M
# held from the start stops every ship (the pilots still turn theirs and fire),
# so the player stays amid the fleet, which stands at random places around it:
# the nose goes down until ships are in view.
find_stopped_ships start 20 moving
hud=$(white_pixels start 0 0 200 180)
[ "$hud" -ge 150 ] || fail "only $hud white pixels in the HUD corner at start"
for line in 1 5 6 7 8 9 10 11 12; do
  [ "$(line_white start "$line")" -ge 8 ] || fail "HUD line $line is empty at start"
done
ships=$(ships_lit start)
[ "$ships" -ge 20 ] || fail "the scene shows only $ships lit pixels at start: no ships"
[ "$(scene_changes start start.later)" -gt 0 ] || fail "with the pilots on, the stopped fleet did not move at all"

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

# --- T: the target lines and the indicator move to the next target; held
# until the target id line changes, as T cycles once per press however long.
shot before_t
t_cycled() { shot t_down && [ "$(line_changes before_t t_down 2)" -gt 0 ]; }
hold_until t "T did not change the target id line" t_cycled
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

# --- Down and Up change the fleet's detail: the polygon line changes.
shot detail0
sleep 0.3
shot detail0b
[ "$(line_changes detail0 detail0b 8)" -eq 0 ] || fail "the polygon line changes in a frozen scene"
polygons_changed() { shot "$2" && [ "$(line_changes "$1" "$2" 8)" -gt 0 ]; }
xdotool key Down
wait_until "Down did not change the polygon line" polygons_changed detail0 detail_down
xdotool key Up
wait_until "Up did not change the polygon line" polygons_changed detail_down detail_up

# --- Turning keys: each, held until the view changes, changes the view of the
# frozen scene, which stands again once the key is up.
wait_scene_stands turn_base
previous=turn_base
view_changed() { shot "$2" && [ "$(scene_changes "$1" "$2")" -gt 0 ]; }
for key in w s a d; do
  hold_until "$key" "holding ${key^^} did not change the view" view_changed "$previous" "turning_$key"
  wait_scene_stands "turn_$key" "the view still changes after ${key^^} is up"
  [ "$(scene_changes "$previous" "turn_$key")" -gt 0 ] || fail "holding ${key^^} did not change the view"
  previous="turn_$key"
done

# --- Tab throttles up: the ship flies, so the Distance line to the standing
# target keeps changing whatever is in view; Left Shift throttles down to a
# standstill and the line and the view stand again.
distance_changes() { shot "$1.a" && sleep 0.3 && shot "$1" && [ "$(line_changes "$1.a" "$1" 3)" -gt 0 ]; }
hold_until Tab "after Tab the Distance line did not change: the ship is not flying" distance_changes flying0
wait_until "with Tab up the Distance line did not change: the ship is not flying" distance_changes flying
# Held on a while once the line stands: more frames of it cannot go below 0.
xdotool keydown Shift_L
wait_until "after Left Shift the Distance line still changes: the ship still flies" distance_stands braking
sleep 1
xdotool keyup Shift_L
sleep 0.3
shot braked1
sleep 0.5
shot braked2
[ "$(line_changes braked1 braked2 3)" -eq 0 ] || fail "after Left Shift the Distance line still changes: the ship still flies"
[ "$(scene_changes braked1 braked2)" -eq 0 ] || fail "after Left Shift the view still changes"

# --- Left Control fires: bolts appear in the scene and in the bolt count. A
# bolt flies straight away from the eye, so it shows as more than a dot only in
# the first tenth of a second of its flight; pictures are taken, the key held,
# until one catches bolts and the bolt count line has changed.
shot guns_idle
firing_seen() {
  shot guns_firing
  [ "$(scene_changes guns_idle guns_firing)" -gt 0 ] && cp "$ARTIFACTS/guns_firing.png" "$ARTIFACTS/guns_bolts.png"
  [ -e "$ARTIFACTS/guns_bolts.png" ] && [ "$(line_changes guns_idle guns_firing 7)" -gt 0 ]
}
hold_until Control_L "firing showed no bolts in the scene or did not change the bolt count line" firing_seen
[ "$(scene_changes guns_idle guns_bolts)" -gt 0 ] || fail "no bolts appeared in the scene"
[ "$(line_changes guns_idle guns_firing 7)" -gt 0 ] || fail "firing did not change the bolt count line"
bolts_gone() { shot guns_done && [ "$(line_changes guns_idle guns_done 7)" -eq 0 ]; }
wait_until "the bolt count did not come back after the bolts expired" bolts_gone

# --- Escape ends the program normally: held until it has.
program_running || fail "the program ended before Escape"
xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
