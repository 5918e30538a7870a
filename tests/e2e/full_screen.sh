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

# Pixels of a rectangle of a screenshot whose grey level is above 85 %.
white_pixels() {
  local file=$1 x=$2 y=$3 w=$4 h=$5
  convert "$file" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -threshold 85% \
    -format "%[fx:round(mean*w*h)]" info:
}

for screen in 1024x768 1280x1024 1920x1080; do
  start_xvfb "$screen"
  start_program
  window=$(wait_for_window)
  read -r x y w h <<<"$(window_geometry "$window")"
  [ "$x $y $w $h" = "0 0 1024 768" ] || fail "on $screen: window at $x,$y size ${w}x$h, expected 1024x768 at 0,0"

  # The HUD's lines are 15 pixels high from the top-left corner; the target
  # lines (2 to 4) may still be empty before a target is chosen.
  shot="$ARTIFACTS/screen-$screen.png"
  for _ in $(seq 100); do
    import -window root "$shot"
    [ "$(white_pixels "$shot" 0 0 200 180)" -ge 150 ] && break
    program_running || fail "on $screen: the program ended at start; stderr: $(cat "$WORKDIR/stderr")"
    sleep 0.1
  done
  for line in 1 5 6 7 8 9 10 11 12; do
    [ "$(white_pixels "$shot" 0 $((15 * (line - 1) + 1)) 200 15)" -ge 8 ] ||
      fail "on $screen: HUD line $line is not in the picture's top-left corner"
  done

  request_close "$window"
  wait_for_exit 20
  [ "$EXIT_CODE" -eq 0 ] || fail "on $screen: exit code $EXIT_CODE, expected 0"
  stop_xvfb
done
