# Without d3d8.dll (Wine told to leave it out) Direct3DCreate8 finds no Direct3D:
# a "D3D Error" box says "Could not create D3D object", and once it is closed
# the program ends with exit code -1 (255 to the shell) without drawing.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 800x600
make_workdir with-assets
# Wine's message box traces its text, which the screen shows only as pixels.
WINE_ENV="WINEDLLOVERRIDES=mscoree,mshtml=;d3d8=d WINEDEBUG=-all,trace+msgbox"
start_program
box=$(wait_for_window "D3D Error")
grep -q 'MSGBOX_OnInit L"Could not create D3D object"' "$WORKDIR/stderr" ||
  fail "the box does not say \"Could not create D3D object\"; stderr: $(cat "$WORKDIR/stderr")"
import -window root "$ARTIFACTS/box.png"
program_running || fail "the program ended while its box was up"

request_close "$box"
wait_for_exit 30
[ "$EXIT_CODE" -eq 255 ] || fail "exit code $EXIT_CODE, expected 255 (-1)"
