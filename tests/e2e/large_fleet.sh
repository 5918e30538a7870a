# The largest fleet, 100 000 ships, takes seconds to make and to draw in its first
# picture, which shows every ship at full detail. Until that picture the window
# says so in the HUD's first two lines ("made 100000 ships", "drawing them..."),
# with nothing else on it; then the first picture comes as always, with the
# statistics lines, and frames follow, a few a second while thousands of ships
# are in view: one tap of Escape, much shorter than a frame, still ends the game
# with exit code 0 (the keyboard's buffer keeps the press for the next read).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb
make_workdir with-assets
printf 'FullScreen 0\nShipCount 100000\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
read -r X Y W H <<<"$(window_geometry "$window")"

words_only() {
  shot words
  hud_shows words 1 2 || return 1
  local line
  for line in 3 4 5 6 7 8 9 10 11 12; do
    [ "$(line_white words "$line")" -lt 8 ] || return 1
  done
  [ "$(scene_lit words)" -eq 0 ]
}
wait_until "the window never said that the fleet is being made and drawn" words_only

# Frames run once the target lines are filled in (the first picture has none).
frames_run() { shot running && hud_shows running 2 5 6 7 8 10 11 12; }
wait_until "no frames after the first picture" frames_run

xdotool key Escape
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after a tap of Escape, expected 0"
[ ! -s "$WORKDIR/stderr" ] || fail "stderr: $(cat "$WORKDIR/stderr")"
