# Without a display the graphics device cannot be had: the program says why in
# one line, then the device's error, and ends with exit code -1 (255 to the
# shell); nothing else reaches stderr, not even what SDL's probes would say.
# -h, --help and --version answer on stdout and end with 0 without a window
# (here there could be none); every other argument is ignored, as are all after --.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
make_workdir with-assets
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER XDG_RUNTIME_DIR
version=$(sed -n 's/^project(drovik VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
while [ -e "/tmp/.X11-unix/X${free:=4000}" ]; do free=$((free + 1)); done
device_error="D3D Error: Could not create D3D object"

# environment @ arguments @ exit code @ stdout (its first line) @ stderr
cases="
-@-@255@@drovik: no display: DISPLAY is not set\n$device_error
DISPLAY=:$free@-@255@@drovik: no display: cannot open display :$free\n$device_error
WAYLAND_DISPLAY=wayland-7@-@255@@drovik: no display: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not\n$device_error
-@--help@0@usage: drovik [-h | --help | --version]@
-@-h@0@usage: drovik [-h | --help | --version]@
-@--version@0@drovik $version@
-@--fullscreen --version@0@drovik $version@
-@-- --help@255@@drovik: no display: DISPLAY is not set\n$device_error
-@--fullscreen@255@@drovik: no display: DISPLAY is not set\n$device_error
"
while IFS='@' read -r environment arguments code out err; do
  [ -n "$environment" ] || continue
  [ "$environment" = - ] && environment=
  [ "$arguments" = - ] && arguments=
  label="'${environment:+$environment }drovik $arguments'"
  # shellcheck disable=SC2086 # the arguments are split as a shell would
  (cd "$WORKDIR" && exec env $environment "$PROGRAM" $arguments >stdout 2>stderr) &
  PROGRAM_PID=$!
  wait_for_exit "$DEADLINE"
  [ "$EXIT_CODE" -eq "$code" ] || fail "$label: exit code $EXIT_CODE, expected $code; stderr: $(cat "$WORKDIR/stderr")"
  [ "$(head -n 1 "$WORKDIR/stdout")" = "$out" ] || fail "$label: stdout begins '$(head -n 1 "$WORKDIR/stdout")', expected '$out'"
  [ "$(cat "$WORKDIR/stderr")" = "$(printf '%b' "$err")" ] || fail "$label: stderr '$(cat "$WORKDIR/stderr")', expected '$err'"
done <<<"$cases"
