# Taps much shorter than a frame still count: with a fleet large enough that
# drovik.exe draws a few frames a second, one tap of T changes the Target ID
# line and one tap of Escape ends the program with exit code 0, since the
# keyboard's buffer keeps each press for the next read of the keys.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 800x600
make_workdir with-assets
printf "FullScreen 0\nShipCount 20000\n" >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
xdotool windowfocus --sync "$window" 2>/dev/null || true
read -r X Y W H <<<"$(window_geometry "$window")"

# The desktop is 800 x 600, so HUD line K stands at 453/600 of its place.
shot() { import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$ARTIFACTS/$1.png"; }
line_crop() { convert "$ARTIFACTS/$1.png" -crop "160x11+0+$(((15 * ($2 - 1) * 453) / 600))" +repage \
  -colorspace Gray -threshold 85% "$ARTIFACTS/$1.line$2.png"; }
line_white() {
  line_crop "$1" "$2"
  convert "$ARTIFACTS/$1.line$2.png" -format "%[fx:round(mean*w*h)]" info:
}
line_changes() {
  line_crop "$1" "$3"
  line_crop "$2" "$3"
  compare -metric AE "$ARTIFACTS/$1.line$3.png" "$ARTIFACTS/$2.line$3.png" null: 2>&1 | awk '{printf "%d\n", $1}' || true
}
# Frames run once the target lines are filled in (the first picture has none).
frames_run() { shot before && [ "$(line_white before 2)" -ge 8 ] && [ "$(line_white before 5)" -ge 8 ]; }
wait_until "no frames ran" frames_run

xdotool key t
target_changed() { shot after && [ "$(line_changes before after 2)" -gt 0 ]; }
wait_until "a tap of T did not change the Target ID line" target_changed

xdotool key Escape
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after a tap of Escape, expected 0"
