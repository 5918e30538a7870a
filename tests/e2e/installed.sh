# The game installed with `cmake --install` into a scratch prefix and started
# the way the menu starts it, by the absolute path the install wrote into the
# menu entry, from a folder that holds nothing: it finds its
# models in its data folder, shows the window, the picture and the HUD, and
# ends on Escape with exit code 0. A drovik.cfg in the user's configuration
# folder is read, and one in the working directory wins over it; both show in
# the HUD's shipcount line. The installed menu entry and the software centres'
# metadata are valid, and the pictures the installed README shows are beside it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
build=$(dirname "$PROGRAM") # the program is built at the top of its build folder
prefix="$ARTIFACTS/prefix"
cmake --install "$build" --prefix "$prefix" >"$ARTIFACTS/install.log" || fail "cmake --install failed"

for file in games/drovik bin/drovik-xinfo bin/drovik-battle share/games/drovik/falc.x share/games/drovik/falc.png \
  share/games/drovik/ti.x share/games/drovik/bolt.x share/applications/drovik.desktop \
  share/man/man6/drovik.6 share/man/man1/drovik-xinfo.1 share/man/man1/drovik-battle.1 \
  share/doc/drovik/README.md share/doc/drovik/LICENSE share/metainfo/org.example.drovik.metainfo.xml; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for size in 48 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/drovik.png"
  [ "$(identify -format '%wx%h %[channels]' "$icon")" = "${size}x$size srgba" ] ||
    fail "$icon is not a ${size}x$size picture with transparency"
done
desktop-file-validate "$prefix/share/applications/drovik.desktop" || fail "the menu entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.drovik.metainfo.xml" >"$ARTIFACTS/appstream.log" 2>&1 ||
  fail "the AppStream metadata does not validate: $(cat "$ARTIFACTS/appstream.log")"
pictures=$(grep -o '](docs/[^)]*)' "$prefix/share/doc/drovik/README.md" | sed 's/^](//; s/)$//')
[ -n "$pictures" ] || fail "the installed README links no pictures"
for picture in $pictures; do
  [ -f "$prefix/share/doc/drovik/$picture" ] || fail "the installed README shows $picture, which is not installed"
done

# A prefix that the menu entry's quoting must carry: a blank, $ and %.
odd="$ARTIFACTS/odd prefix \$HOME %u"
cmake --install "$build" --prefix "$odd" >>"$ARTIFACTS/install.log" || fail "cmake --install into '$odd' failed"
exec_line=$(grep '^Exec=' "$odd/share/applications/drovik.desktop")
[ "$exec_line" = "Exec=\"$ARTIFACTS/odd prefix \\\\\$HOME %%u/games/drovik\"" ] || fail "menu entry for '$odd': $exec_line"
desktop-file-validate "$odd/share/applications/drovik.desktop" || fail "the menu entry for '$odd' does not validate"
for page in man6/drovik.6 man1/drovik-xinfo.1 man1/drovik-battle.1; do
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# The headless battle, too, finds the installed fleet model from any folder.
mkdir "$ARTIFACTS/empty"
(cd "$ARTIFACTS/empty" && "$prefix/bin/drovik-battle" --ships 5 --frames 10 >"$ARTIFACTS/battle.out" 2>&1) ||
  fail "the installed drovik-battle failed: $(cat "$ARTIFACTS/battle.out")"

# The menu's command: the installed program, whatever the PATH holds.
command=$(sed -n 's/^Exec=//p' "$prefix/share/applications/drovik.desktop")
[ "$command" = "$prefix/games/drovik" ] || fail "the menu starts '$command', not $prefix/games/drovik"
PROGRAM=$command
user_config="$XDG_CONFIG_HOME/drovik"
start_xvfb

# Runs the installed game in an empty folder (with drovik.cfg when given),
# saves its first picture with the whole HUD as shot NAME (with "ships": its
# first with ships in view, its ships stopped), and ends it with Escape.
run_installed() {
  local name=$1 cfg=${2:-} ships=${3:-}
  make_workdir empty
  if [ -n "$cfg" ]; then printf '%b' "$cfg" >"$WORKDIR/drovik.cfg"; fi
  start_program
  local window
  window=$(wait_for_window)
  read -r X Y W H <<<"$(window_geometry "$window")"
  [ "$W $H" = "640 480" ] || fail "$name: window ${W}x$H, expected 640x480"
  if [ -n "$ships" ]; then
    find_stopped_ships "$name" 10
  else
    wait_for_hud "$name"
  fi
  xdotool keydown Escape
  wait_for_exit "$DEADLINE"
  xdotool keyup Escape
  [ "$EXIT_CODE" -eq 0 ] || fail "$name: exit code $EXIT_CODE after Escape, expected 0"
  cp "$WORKDIR/stderr" "$ARTIFACTS/$name.stderr"
  # It writes nothing: the folder holds what the test put there and the output it caught.
  local left
  left=$(cd "$WORKDIR" && ls -A | grep -vx -e stdout -e stderr -e drovik.cfg || true)
  [ -z "$left" ] || fail "$name: the game wrote $left"
  rm -rf "$WORKDIR"
  WORKDIR=""
}
shipcount_differs() { [ "$(line_changes "$1" "$2" 6)" -gt 0 ]; }

# No configuration anywhere: 200 fleet ships of the installed falc.x, lit in the scene.
run_installed defaults "" ships
[ ! -s "$ARTIFACTS/defaults.stderr" ] || fail "models did not load: $(cat "$ARTIFACTS/defaults.stderr")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "the game made its configuration folder"
ships=$(ships_lit defaults)
[ "$ships" -ge 10 ] || fail "only $ships lit pixels in the picture: no ships"

# The user's file alone is read.
mkdir -p "$user_config"
printf 'FullScreen 0\nShipCount 4\n' >"$user_config/drovik.cfg"
run_installed user_file
shipcount_differs defaults user_file || fail "the user's drovik.cfg was not read"

# The working directory's file wins: 4 fleet ships as above, not the user's 9,
# and the fleet model it names is looked for in both places.
printf 'FullScreen 0\nShipCount 9\n' >"$user_config/drovik.cfg"
run_installed working_file 'FullScreen 0\nShipCount 4\nModelName nothere.x\n'
shipcount_differs user_file working_file && fail "the working directory's drovik.cfg did not win"
expected="drovik: nothere.x: no such file in the working directory or in $prefix/share/games/drovik"
[ "$(cat "$ARTIFACTS/working_file.stderr")" = "$expected" ] ||
  fail "stderr: $(cat "$ARTIFACTS/working_file.stderr"), expected: $expected"
