# Without a configuration file the program opens a 640 x 480 window at (10, 50),
# draws into it, and ends with exit code 0 when the window is closed.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
start_program
window=$(wait_for_window)

read -r x y w h <<<"$(window_geometry "$window")"
[ "$x $y $w $h" = "10 50 640 480" ] || fail "window at $x,$y size ${w}x$h, expected 640x480 at 10,50"

# Some frames, the HUD's frame rate included.
X=$x Y=$y W=$w H=$h
wait_for_hud window
colours=$(screenshot_colours window "$x" "$y" "$w" "$h")
[ "$colours" -gt 1 ] || fail "the window shows a single colour"
program_running || fail "the program ended by itself"

request_close "$window"
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after the window was closed, expected 0"
