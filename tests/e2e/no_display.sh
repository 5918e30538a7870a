# Without any display the graphics device cannot be had: the program says so
# on stderr and ends with exit code -1 (255 to the shell).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
make_workdir with-assets
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
start_program
wait_for_exit "$DEADLINE"
[ "$EXIT_CODE" -eq 255 ] || fail "exit code $EXIT_CODE, expected 255"
grep -q "Could not create D3D object" "$WORKDIR/stderr" || fail "no message on stderr: $(cat "$WORKDIR/stderr")"
