# Steps shared by the game controller tests (sourced after lib.sh). The program
# plays a virtual device from the script that DROVIK_TEST_CONTROLLER names; each
# part of the script waits for a file that the test makes when it is ready to
# watch what that part does.

# Writes the script (from standard input) and has the program play it.
controller_script() {
  cat >"$WORKDIR/controller.script"
  export DROVIK_TEST_CONTROLLER="$WORKDIR/controller.script"
}

# Lets the part of the script that waits for NAME play.
play() { : >"$WORKDIR/$1"; }

# With the fleet stopped, true when shot NAME a second after another shows a scene
# that stands: the pilots no longer steer (wait a second first, for the bolts in
# flight to expire).
pilots_off() { shot "$1.a" && sleep 1 && shot "$1" && [ "$(scene_changes "$1.a" "$1")" -eq 0 ]; }

# True when shot B, taken now, shows a scene other than shot A's.
view_changed() { shot "$2" && [ "$(scene_changes "$1" "$2")" -gt 0 ]; }

# The ships of shot NAME as a mask in crops/NAME.mask.png: lit pixels that are not
# the green target indicator, the HUD column blanked, widened a little so that
# pictures a pixel apart still meet.
ships_mask() {
  local crops="$ARTIFACTS/crops"
  mkdir -p "$crops"
  convert "$ARTIFACTS/$1.png" -fx "(g - r > 0.15) ? 0 : (r + g + b) / 3" -threshold 8% \
    -fill black -draw "rectangle 0,0 204,184" -morphology Dilate Disk:2 "$crops/$1.mask.png"
}

# The ships of shot A moved by each of the given transforms (ImageMagick SRT
# arguments with {} for the value), laid over those of shot B: prints the value
# with which most of them meet, right of the HUD column.
closest_transform() {
  local a=$1 b=$2 form=$3 best="" bestMeet="" value meet
  shift 3
  local crops="$ARTIFACTS/crops"
  ships_mask "$a"
  ships_mask "$b"
  for value in "$@"; do
    meet=$(convert "$crops/$a.mask.png" -virtual-pixel black -distort SRT "${form//\{\}/$value}" \
      "$crops/$b.mask.png" -compose Multiply -composite -crop 435x480+205+0 +repage -format "%[fx:round(mean*w*h)]" info:)
    if [ -z "$bestMeet" ] || [ "$meet" -gt "$bestMeet" ]; then
      best=$value
      bestMeet=$meet
    fi
  done
  echo "$best"
}

# How far the scene of shot B stands above that of shot A, in pixels (negative: below).
scene_rise() {
  local shifts
  shifts=$(seq -160 4 160)
  local down
  down=$(closest_transform "$1" "$2" "0,0 1 0 0,{}" $shifts)
  echo $((-down))
}

# How far the scene of shot B is turned counterclockwise from that of shot A about
# the window's centre, in degrees, to the nearest 4. A loaded machine may hold a
# stick longer than its script says: the range is wide enough that the direction
# of such a turn is still told right.
scene_turn() {
  local clockwise
  clockwise=$(closest_transform "$1" "$2" "320,240 1 {}" $(seq -88 4 88))
  echo $((-clockwise))
}
