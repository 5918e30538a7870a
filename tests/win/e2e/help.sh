# drovik.exe --help and --version: a Windows program has no terminal to print
# on, so each answer comes in a box titled "drovik", and once it is closed the
# program ends with exit code 0 without having opened its game window.
source "$(dirname "$0")/lib.sh"
wine_e2e_init "$@"
start_xvfb 800x600
make_workdir with-assets
version=$(sed -n 's/^project(drovik VERSION \([0-9.]*\) .*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
# Wine's message box traces its text, which the screen shows only as pixels.
WINE_ENV="WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all,trace+msgbox"
for arguments in --version --help; do
  (cd "$WORKDIR" && exec env $WINE_ENV wine "$PROGRAM" "$arguments" >stdout 2>stderr) &
  PROGRAM_PID=$!
  box=$(wait_for_window drovik)
  if [ "$arguments" = --version ]; then
    expected="MSGBOX_OnInit L\"drovik $version\\n\""
  else
    expected='MSGBOX_OnInit L"usage: drovik [-h | --help | --version]\n'
  fi
  grep -qF "$expected" "$WORKDIR/stderr" || fail "$arguments: the box does not say $expected; stderr: $(cat "$WORKDIR/stderr")"
  names=$(xdotool search --onlyvisible --classname drovik.exe getwindowname %@ 2>/dev/null)
  [ "$names" = drovik ] || fail "$arguments: the program's windows are titled '$names', expected only the box's"
  request_close "$box"
  wait_for_exit 30
  [ "$EXIT_CODE" -eq 0 ] || fail "$arguments: exit code $EXIT_CODE, expected 0"
done
