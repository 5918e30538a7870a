# Flies the real program with a virtual game pad, one part of its script at a
# time, and reads what each did from the HUD and the picture: Start switches the
# pilots off once however long it is held, B takes the next target, the left
# stick lowers the nose and rolls, A fires, and a pad that goes away while its
# stick is pushed leaves the ship at rest. The keyboard's M stops the fleet so
# that only the player's turns move the scene.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_controller.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
# SDL's game controller indices: axes 0 left X, 1 left Y; buttons 0 A, 1 B, 6 Start.
controller_script <<'SCRIPT'
pad
wait go-pilots
0 button 6 1
1.0 button 6 0
wait go-target
0 button 1 1
0.5 button 1 0
wait go-pitch
0 axis 1 -24000
0.2 axis 1 0
wait go-roll
0 axis 0 24000
0.2 axis 0 0
wait go-fire
0 button 0 1
2.0 button 0 0
wait go-away
0 axis 1 -24000
0.3 detach
SCRIPT
start_program
focus_game_window
find_stopped_ships start 20 moving

# --- Start: held for a second, the pilots go off once, so the fleet stops
# steering for good (held keys of K would flip them in every frame).
play go-pilots
sleep 1.5 # bolts in flight expire after a second
wait_until "after Start the fleet still steers" pilots_off pilots

# --- B: the target id line changes.
shot before_b
target_changed() { shot after_b && [ "$(line_changes before_b after_b 2)" -gt 0 ]; }
play go-target
wait_until "B did not change the target id line" target_changed

# --- The left stick pushed forward lowers the nose: the scene rises.
wait_scene_stands pitch_base
play go-pitch
wait_until "the stick pushed forward did not change the view" view_changed pitch_base pitch_moving
wait_scene_stands pitch_done "the view still changes after the stick came back"
rise=$(scene_rise pitch_base pitch_done)
echo "pitch: the scene rose $rise pixels"
# Only the direction is judged here: the size of a turn is the frames' real time, and
# the few ships in view can match at more than one shift. The rates' sizes are the
# mapping's unit tests.
[ "$rise" -gt 0 ] || fail "the stick pushed forward raised the scene $rise pixels, expected it to rise"

# --- Pushed right it rolls the right side down: the scene turns counterclockwise.
play go-roll
wait_until "the stick pushed right did not change the view" view_changed pitch_done roll_moving
wait_scene_stands roll_done "the view still changes after the stick came back"
turn=$(scene_turn pitch_done roll_done)
echo "roll: the scene turned $turn degrees counterclockwise"
[ "$turn" -gt 0 ] || fail "the stick pushed right turned the scene $turn degrees counterclockwise, expected a counterclockwise turn"

# --- A fires: bolts in the scene and in the bolt count, as Left Control's.
shot guns_idle
firing_seen() {
  shot guns_firing
  [ "$(scene_changes guns_idle guns_firing)" -gt 0 ] && cp "$ARTIFACTS/guns_firing.png" "$ARTIFACTS/guns_bolts.png"
  [ -e "$ARTIFACTS/guns_bolts.png" ] && [ "$(line_changes guns_idle guns_firing 7)" -gt 0 ]
}
play go-fire
wait_until "A showed no bolts in the scene or did not change the bolt count line" firing_seen
bolts_gone() { shot guns_done && [ "$(line_changes guns_idle guns_done 7)" -eq 0 ]; }
wait_until "the bolt count did not come back after the bolts expired" bolts_gone

# --- The pad goes away with its stick still pushed: the ship stops turning.
wait_scene_stands away_base
play go-away
wait_until "the stick pushed forward did not change the view" view_changed away_base away_moving
wait_scene_stands away_done "the ship still turns after the pad went away"
program_running || fail "the program ended when the pad went away"

xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
