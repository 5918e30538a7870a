# Flies the real program with a virtual joystick (a stick, a throttle as its last
# axis, buttons and a hat), one part of its script at a time: button 3 switches
# the pilots off once, the stick pushed left rolls the right side up, button 2
# takes the next target, the hat steps the fleet's detail, and the throttle
# pushed forward flies the ship at full speed and wins over M while it stays
# there; pulled back it stops the ship. The throttle comes last: at full speed
# the ship soon leaves the fleet behind.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_controller.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
# Axes 0 X, 1 Y, 2 the throttle (it starts in the middle, where it is first seen);
# buttons 0..3 are buttons 1..4; hat bits 1 up, 4 down.
controller_script <<'SCRIPT'
joystick 3 4 1
wait go-pilots
0 button 2 1
1.0 button 2 0
wait go-roll
0 axis 0 -24000
0.2 axis 0 0
wait go-target
0 button 1 1
0.5 button 1 0
wait go-detail
0 hat 0 4
0.5 hat 0 0
wait go-forward
0 axis 2 -32768
wait go-back
0 axis 2 32767
SCRIPT
start_program
focus_game_window
# M stops the player's ship too: a throttle left where it was seen first does not hold it.
find_stopped_ships start 20 moving

# --- Button 3, held for a second, switches the pilots off once.
play go-pilots
sleep 1.5 # bolts in flight expire after a second
wait_until "after button 3 the fleet still steers" pilots_off pilots

# --- The stick pushed left rolls the right side up: the scene turns clockwise.
wait_scene_stands roll_base
play go-roll
wait_until "the stick pushed left did not change the view" view_changed roll_base roll_moving
wait_scene_stands roll_done "the view still changes after the stick came back"
turn=$(scene_turn roll_base roll_done)
echo "roll: the scene turned $turn degrees counterclockwise"
# Only the direction: the size of a turn is the frames' real time (see gamepad.sh).
[ "$turn" -lt 0 ] || fail "the stick pushed left turned the scene $turn degrees counterclockwise, expected a clockwise turn"

# --- Button 2: the target id line changes.
shot before_target
target_changed() { shot after_target && [ "$(line_changes before_target after_target 2)" -gt 0 ]; }
play go-target
wait_until "button 2 did not change the target id line" target_changed

# --- The hat pushed down lowers the fleet's detail: the polygon line changes.
shot detail_full
sleep 0.3
shot detail_full_b
[ "$(line_changes detail_full detail_full_b 8)" -eq 0 ] || fail "the polygon line changes in a standing scene"
polygons_changed() { shot detail_down && [ "$(line_changes detail_full detail_down 8)" -gt 0 ]; }
play go-detail
wait_until "the hat pushed down did not change the polygon line" polygons_changed

# --- The throttle pushed forward flies the ship: the Distance line to the standing
# target changes, also while M is held; pulled back, the ship stands.
distance_changes() { shot "$1.a" && sleep 0.3 && shot "$1" && [ "$(line_changes "$1.a" "$1" 3)" -gt 0 ]; }
play go-forward
wait_until "the throttle pushed forward did not fly the ship" distance_changes flying
xdotool keydown m
sleep 0.5
distance_changes flying_with_m || fail "M stopped the ship although the throttle was pushed forward"
xdotool keyup m
play go-back
wait_until "the throttle pulled back did not stop the ship" distance_stands stopped

xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
