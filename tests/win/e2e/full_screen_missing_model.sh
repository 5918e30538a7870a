# In full screen a box over the device would take its focus and lose it, so the
# box that lists the models that did not load waits for the end of the game:
# none while it plays, one after Escape, and exit code 0 once it is closed.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 1024x768 16
make_workdir with-assets
printf 'FullScreen 1\nShipCount 20\nModelName nosuch.x\n' >"$WORKDIR/drovik.cfg"
# Wine's message box traces its text, which the screen shows only as pixels.
WINE_ENV="WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all,trace+msgbox"
start_program
window=$(wait_for_window)

hud_up() {
  import -window root -crop 200x180+0+0 +repage "$ARTIFACTS/hud.png"
  white=$(convert "$ARTIFACTS/hud.png" -colorspace Gray -threshold 85% -format "%[fx:round(mean*w*h)]" info:)
  [ "$white" -ge 150 ]
}
wait_until "fewer than 150 white pixels in the HUD corner" hud_up
! grep -q MSGBOX_OnInit "$WORKDIR/stderr" || fail "a box came while the game played full screen"

xdotool keydown Escape
box=$(wait_for_window drovik)
xdotool keyup Escape
expected='MSGBOX_OnInit L"These models did not load, and the game runs without them:\n\nnosuch.x: no such file in the working directory\n"'
[ "$(grep -o 'MSGBOX_OnInit L".*"' "$WORKDIR/stderr")" = "$expected" ] ||
  fail "the box does not say $expected; stderr: $(cat "$WORKDIR/stderr")"
request_close "$box"
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE, expected 0"
