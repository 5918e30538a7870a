# The window takes the keyboard when it comes up, so Escape ends the program
# with exit code 0, with no window manager to give it the focus.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
printf 'FullScreen 0\nShipCount 20\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
read -r X Y W H <<<"$(window_geometry "$window")"
wait_for_hud running
# Held until the program has ended: the controls read the key state once per frame.
xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
