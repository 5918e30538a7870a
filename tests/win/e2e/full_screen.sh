# "FullScreen 1": a 1024 x 768 window covering the screen from (0, 0) on a
# 16-bit desktop, where the device's 16-bit R5G6B5 mode can be had; it shows the
# HUD and ends with exit code 0 on Escape.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 1024x768 16
make_workdir with-assets
printf 'FullScreen 1\nShipCount 20\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
read -r x y w h <<<"$(window_geometry "$window")"
[ "$x $y $w $h" = "0 0 1024 768" ] || fail "window at $x,$y size ${w}x$h, expected 1024x768 at 0,0"

hud_up() {
  import -window root -crop 200x180+0+0 +repage "$ARTIFACTS/hud.png"
  white=$(convert "$ARTIFACTS/hud.png" -colorspace Gray -threshold 85% -format "%[fx:round(mean*w*h)]" info:)
  [ "$white" -ge 150 ]
}
wait_until "fewer than 150 white pixels in the HUD corner" hud_up

# Escape, held until the program has ended.
xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
