# The end-to-end steps of tests/e2e/lib.sh for drovik.exe under Wine (sourced,
# not run). The program runs in the Wine prefix that ctest names in WINEPREFIX;
# the prefix's server and the helper programs Wine starts are stopped when the
# test ends, before its X server goes.
#
#   source "$(dirname "$0")/lib.sh"
#   wine_e2e_init "$@"     # drovik.exe, source dir, artifacts dir
source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/lib.sh"

wine_e2e_init() {
  e2e_init "$@"
  : "${WINEPREFIX:?the Wine prefix is set by ctest}"
  trap wine_cleanup EXIT
  # The program starts the server anew, with this test's display.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

wine_cleanup() {
  local status=$?
  if [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null; then
    kill -KILL "$PROGRAM_PID" 2>/dev/null || true
    wait "$PROGRAM_PID" 2>/dev/null || true
    PROGRAM_PID=""
  fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # e2e_cleanup reads the test's status from $?; without -e, setting it does not end the shell.
  set +e
  (exit "$status")
  e2e_cleanup
}

# drovik.exe in the scratch folder; WINE_ENV adds variables for this run only.
start_program() {
  (cd "$WORKDIR" && exec env ${WINE_ENV:-} wine "$PROGRAM" >stdout 2>stderr) &
  PROGRAM_PID=$!
}

# The X window Wine makes for the program's window (its client area) whose
# title is $1 (empty: the game's window, which has none).
wait_for_window() {
  local title=${1:-} id
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --classname drovik.exe 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
        echo "$id"
        return 0
      fi
    done
    program_running || fail "the program ended before its window came; stderr: $(cat "$WORKDIR/stderr")"
    sleep 0.1
  done
  fail "no window titled '$title' appeared"
}
