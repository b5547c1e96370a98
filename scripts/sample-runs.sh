# Sourced by the samples' event-script runs. The caller defines `run MODE FOLDER` (plays its script
# on that display and checks the output); this plays it headless and, when X11 tests are on, under
# X11 too, and insists both runs took byte-identical snapshots. Returns 1 when X11 was not played.
play_headless_and_x11() {
  run headless headless
  echo "headless run done"
  if [ "${QZ_X11_TESTS:-0}" != 1 ]; then return 1; fi
  run x11 x11
  for png in "$work"/headless/*.png; do
    cmp -s "$png" "$work/x11/$(basename "$png")" || { echo "$(basename "$png") differs between headless and X11"; exit 1; }
  done
  echo "x11 run done, same snapshots"
}

# The colour of each point of a snapshot $work/FOLDER/NAME.png, against what it must be.
expect_pixels() {  # FOLDER NAME X,Y=#RRGGBB...
  local folder=$1 name=$2
  shift 2
  for spec in "$@"; do
    local point=${spec%%=*} colour=${spec#*=} seen
    seen=$(python3 "$(dirname "${BASH_SOURCE[0]}")/png_pixels.py" "$work/$folder/$name.png" "$point")
    [ "$seen" = "$colour" ] || { echo "$name.png at $point is $seen, not $colour"; exit 1; }
  done
}

# Whether a snapshot has, in the box X0,Y0 to X1,Y1, a pixel whose colour passes the test
# (a python expression of r, g, b).
has_pixel() {  # FOLDER NAME X0 Y0 X1 Y1 TEST
  python3 - "$work/$1/$2.png" "$3" "$4" "$5" "$6" "$7" "$(dirname "${BASH_SOURCE[0]}")" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from png_pixels import read_png
path, x0, y0, x1, y1, test = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
width, height, channels, rows = read_png(path)
for y in range(y0, y1):
    for x in range(x0, x1):
        r, g, b = rows[y][x * channels:x * channels + 3]
        if eval(test):
            sys.exit(0)
sys.exit(1)
PY
}
