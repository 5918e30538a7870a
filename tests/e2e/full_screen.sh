# "FullScreen 1" in the configuration gives a 1024 x 768 window covering the
# screen from (0, 0); Escape is not needed to close it, the window close is.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb 1024x768
make_workdir with-assets
printf 'FullScreen 1\nShipCount 20\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)

read -r x y w h <<<"$(window_geometry "$window")"
[ "$x $y $w $h" = "0 0 1024 768" ] || fail "window at $x,$y size ${w}x$h, expected 1024x768 at 0,0"
sleep 1
colours=$(screenshot_colours screen 0 0 1024 768)
[ "$colours" -gt 1 ] || fail "the screen shows a single colour"

request_close "$window"
wait_for_exit 20
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE, expected 0"
