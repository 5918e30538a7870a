# A model that does not load, told where a Windows player looks: before the
# first frame one box lists the models that did not load and why; the game
# waits for it, then plays on without them and ends on Escape with exit code 0.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 800x600
make_workdir with-assets
rm "$WORKDIR/bolt.x"
printf 'FullScreen 0\nShipCount 20\nModelName nosuch.x\n' >"$WORKDIR/drovik.cfg"
# Wine's message box traces its text, which the screen shows only as pixels.
WINE_ENV="WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all,trace+msgbox"
start_program
box=$(wait_for_window drovik)
window=$(wait_for_window)
text=$(grep -o 'MSGBOX_OnInit L".*"' "$WORKDIR/stderr" || true)
expected='MSGBOX_OnInit L"These models did not load, and the game runs without them:\n\nnosuch.x: no such file in the working directory\nbolt.x: no such file in the working directory\n"'
[ "$text" = "$expected" ] || fail "the box says $text, expected $expected"

# While the box is up no frame runs: the game shows its first picture, whose HUD
# has no frame-rate line yet (it comes with the 11th picture).
read -r X Y W H <<<"$(window_geometry "$window")"
sleep 1
shot() { import -window root -crop "${W}x${H}+${X}+${Y}" +repage "$ARTIFACTS/$1.png"; }
rate_line_white() {
  convert "$ARTIFACTS/$1.png" -crop 160x11+0+0 +repage -colorspace Gray -threshold 85% \
    -format "%[fx:round(mean*w*h)]" info:
}
shot with_box
[ "$(rate_line_white with_box)" -lt 8 ] || fail "frames ran while the box was up"

request_close "$box"
rate_shown() { shot running && [ "$(rate_line_white running)" -ge 8 ]; }
wait_until "no frames ran after the box was closed" rate_shown
[ "$(grep -c 'MSGBOX_OnInit' "$WORKDIR/stderr")" -eq 1 ] || fail "more than one box"

xdotool keydown Escape
wait_for_exit "$DEADLINE"
xdotool keyup Escape
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE after Escape, expected 0"
