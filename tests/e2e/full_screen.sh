# "FullScreen 1" in the configuration shows a 1024 x 768 picture from (0, 0)
# whatever the size of the screen: a screen with a mode of that size switches to
# it; a larger one without (a virtual screen has only its own size) gets a
# 1024 x 768 window in its top-left corner that the picture fills. Either way
# the HUD stands in the picture's top-left corner. Escape is not needed to close
# it, the window close is.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
make_workdir with-assets
printf 'FullScreen 1\nShipCount 20\n' >"$WORKDIR/drovik.cfg"

for screen in 1024x768 1280x1024 1920x1080; do
  start_xvfb "$screen"
  start_program
  window=$(wait_for_window)
  read -r X Y W H <<<"$(window_geometry "$window")"
  [ "$X $Y $W $H" = "0 0 1024 768" ] || fail "on $screen: window at $X,$Y size ${W}x$H, expected 1024x768 at 0,0"

  # The HUD's lines are 15 pixels high from the top-left corner of the screen
  # (the window's is the screen's); the target lines (2 to 4) may still be
  # empty before a target is chosen.
  X=0 Y=0 W=${screen%x*} H=${screen#*x}
  wait_for_hud "screen-$screen"
  for line in 1 5 6 7 8 9 10 11 12; do
    [ "$(line_white "screen-$screen" "$line")" -ge 8 ] ||
      fail "on $screen: HUD line $line is not in the picture's top-left corner"
  done

  request_close "$window"
  wait_for_exit "$DEADLINE"
  [ "$EXIT_CODE" -eq 0 ] || fail "on $screen: exit code $EXIT_CODE, expected 0"
  stop_xvfb
done
