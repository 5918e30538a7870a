# Model files that are not there leave their objects without a model: the
# program still runs, draws its HUD, and closes normally. It says once on
# standard error, for each model, which file did not load and why.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_xvfb
make_workdir no-assets
printf 'FullScreen 0\nShipCount 5\nModelName nosuch.x\n' >"$WORKDIR/drovik.cfg"
start_program
window=$(wait_for_window)
read -r X Y W H <<<"$(window_geometry "$window")"
wait_for_hud running
program_running || fail "the program ended without its models: $(cat "$WORKDIR/stderr")"
colours=$(screenshot_colours window "$X" "$Y" "$W" "$H")
[ "$colours" -gt 1 ] || fail "not even the HUD is drawn"

for model in ti.x nosuch.x bolt.x; do
  line="drovik: $model: no such file in the working directory"
  count=$(grep -c -x -F "$line" "$WORKDIR/stderr" || true)
  [ "$count" -eq 1 ] || fail "expected the line '$line' once on stderr, found it $count times: $(cat "$WORKDIR/stderr")"
done

request_close "$window"
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE, expected 0"
