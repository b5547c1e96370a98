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
