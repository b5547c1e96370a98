#!/usr/bin/env bash
# The property list's drop-downs in the form editor (qzdeskrun --design --form-editor), headless and
# under X11: the form's Size Based On takes the entry chosen by two clicks, by a press dragged to
# the entry and by the open list's arrows and Return (the cell shows it), the list's window closed
# as Escape, Access Group the group
# chosen by two clicks, Down after the wheel the row after the one scrolled away from, the list
# following the dialog made larger (the dialog never smaller than its form), and the run, stopped
# by SIGTERM while the list is dropped down, quits at once; closed by Control-W or its close box
# while a list is dropped down in its palette, the editor closes, keeping what was chosen before;
# the dialog closed by its close box leaves nothing behind; sized larger, smaller and back, its
# rows drawn where they are clicked; two different lists each left by Escape each end on it.
#   dropdown_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder dropdown)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

run() {  # MODE FOLDER
  rm -rf "$work/$1.QZB" "$work/$1.QZD"*
  "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null || { echo "qzbuild failed on the sample"; exit 1; }
  play_events "$1" "$2" dropdown.events "Input closed: OK=0" "$work/$1.QZB" "$work/$1.QZD" --design --form-editor "[Customers]Input"
  # The list form the run starts on differs between the displays (as in formeditor_run.sh).
  rm -f "$work/$2/Customers.png"
  expect_snapshots "$2" fixed escaped closed clicked refixed dragged groups group keyed rekeyed wheeled wide narrow
  # The value cell of Size Based On: another text once chosen, another again when chosen back
  # (the row chosen draws it a pixel lower than the first snapshot did), and the same entry by a
  # drag as by clicks.
  local cell=(140 194 260 211)
  same_box "$2" fixed clicked "${cell[@]}" && { echo "the $1 run's clicks chose nothing"; exit 1; }
  same_box "$2" clicked refixed "${cell[@]}" && { echo "the $1 run's clicks did not choose Fixed Size back"; exit 1; }
  same_box "$2" clicked dragged "${cell[@]}" || { echo "the $1 run's drag did not choose Automatic Size"; exit 1; }
  # The list is drawn in its dialog's own window, under the theme tabs: the header of the form's
  # properties is there, in dark text.
  has_pixel "$2" fixed 40 88 200 101 "r < 80 and g < 80 and b < 80" || { echo "the $1 run's dialog does not show the list"; exit 1; }
  # The keys choose as the clicks did.
  same_box "$2" refixed keyed "${cell[@]}" || { echo "the $1 run's Down and Return did not choose Fixed Size"; exit 1; }
  same_box "$2" clicked rekeyed "${cell[@]}" || { echo "the $1 run's Up and Return did not choose Automatic Size"; exit 1; }
  # Escape closes the open list and keeps Fixed Size, drawn as when chosen on the row.
  same_box "$2" refixed escaped "${cell[@]}" || { echo "the $1 run's Escape did not keep the value"; exit 1; }
  same_box "$2" escaped closed "${cell[@]}" || { echo "the $1 run's list closed by its window did not keep the value"; exit 1; }
  # Down after the wheel: the row after Size Based On selected (its name on the selection's blue)
  # at the top, where the header of the form's properties was.
  has_pixel "$2" wheeled 2 88 130 101 "b > 150 and r < 100" || { echo "the $1 run's Down after the wheel selected no row at the top"; exit 1; }
  # Access Group, two rows up: Everybody no more. Its list offers Everybody and the one group,
  # none of the users (Designer, Administrator, Clerk) that a form cannot take.
  same_box "$2" fixed group 140 158 260 175 && { echo "the $1 run's clicks chose no access group"; exit 1; }
  # The list's rows are 16 pixels high, inside a line of border above and below.
  rows=$(python3 -S -c "import sys; sys.path.insert(0, '$sample_runs_dir'); from png_pixels import read_png; print((read_png('$work/$2/groups.png')[1] - 2) // 16)")
  [ "$rows" = 2 ] || { echo "the $1 run's access group list has $rows rows, not Everybody and Editors"; exit 1; }
  # The dialog made larger: the list's rows go on below the form's bottom edge (446), and its
  # scroll bar's down arrow sits in the window's bottom right corner.
  has_pixel "$2" wide 2 460 130 690 "r < 80 and g < 80 and b < 80" || { echo "the $1 run's list did not grow down"; exit 1; }
  has_pixel "$2" wide 405 680 419 699 "r < 200" || { echo "the $1 run's list has no scroll bar at the right edge"; exit 1; }
  # Made smaller than its form: the dialog keeps the form's size, the whole list in it.
  size=$(python3 -S -c "import sys; sys.path.insert(0, '$sample_runs_dir'); from png_pixels import read_png; print(*read_png('$work/$2/narrow.png')[:2])")
  [ "$size" = "298 446" ] || { echo "the $1 run's dialog made smaller is $size, not the form's 298 446"; exit 1; }
  # Stopped while the list is dropped down: it quits, saying so, within the stop's own time.
  rm -rf "$work/$1.QZB" "$work/$1.QZD"* "$work/$2-open" && mkdir -p "$work/$2-open"
  "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
  "$qzdeskrun" "--display=$1" --events "$sample/tests/dropopen.events" --snapshots "$work/$2-open" "$work/$1.QZB" \
    --data "$work/$1.QZD" --design --form-editor "[Customers]Input" >"$work/$2-open.out" 2>"$work/$2-open.err" &
  pid=$!
  for _ in $(seq 1 600); do [ -s "$work/$2-open/open.png" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  [ -s "$work/$2-open/open.png" ] || { echo "the $1 run did not drop the list down"; cat "$work/$2-open.err"; exit 1; }
  if [ "$1" = x11 ]; then
    # The list has no window of its own that a move of the dialog would leave behind: the dialog
    # moved by the window manager's way (xdotool) takes it along.
    [ -z "$(xdotool search --name '^Property List$' 2>/dev/null)" ] || { echo "the property list has a window of its own"; exit 1; }
    dialog=$(xdotool search --name '^Properties$' 2>/dev/null | head -n1)
    [ -n "$dialog" ] || { echo "no Properties window on the X server"; exit 1; }
    before=$(xdotool getwindowgeometry "$dialog" | grep Position)
    xdotool windowmove --sync "$dialog" 150 120
    after=$(xdotool getwindowgeometry "$dialog" | grep Position)
    [ "$before" != "$after" ] || { echo "the dialog did not move ($before)"; exit 1; }
    [ -z "$(xdotool search --name '^Property List$' 2>/dev/null)" ] || { echo "a property list window stayed behind"; exit 1; }
  fi
  kill -TERM "$pid"
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "SIGTERM did not end the $1 run in its drop-down"; exit 1; fi
  wait "$pid" || true
  pid=
  grep -q "SIGTERM received: the application quits" "$work/$2-open.err" ||
    { echo "the $1 run did not say why it quit"; cat "$work/$2-open.err"; exit 1; }
  rm -rf "$work/$2-open"
  # The editor closed by Control-W, or by the window's close asked for, while a list is dropped
  # down in its palette: the list ends as Escape, the editor closes and the palette with it (the
  # run ends), and Automatic Size, chosen before, is stored.
  local how
  for how in "key W ctrl" close; do
    rm -rf "$work/$1.QZB" "$work/$1.QZD"* "$work/$2-closing" "$work/$2-sources" && mkdir -p "$work/$2-closing"
    "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
    sed "\$s/.*/$how/" "$sample/tests/dropclose.events" >"$work/dropclose.events"
    timeout -k 10 240 "$qzdeskrun" "--display=$1" --events "$work/dropclose.events" --snapshots "$work/$2-closing" \
      "$work/$1.QZB" --data "$work/$1.QZD" --design --form-editor "[Customers]Input" >"$work/$2-closing.out" \
      2>"$work/$2-closing.err" || { echo "the $1 run closed by \"$how\" in a drop-down failed ($?)"; cat "$work/$2-closing.err"; exit 1; }
    "$qzbuild" --write-forms "$work/$1.QZB" "$work/$2-sources" >/dev/null
    grep -q '"width": -20,' "$work/$2-sources/tables/Customers/forms/Input.json" ||
      { echo "the $1 run closed by \"$how\" in a drop-down did not store Automatic Size"; exit 1; }
  done
  rm -rf "$work/$2-closing" "$work/$2-sources" "$work/dropclose.events"
  # Two different lists, each left by Escape, in either order: each ends on its own Escape (the
  # second, once hidden under its open list, took no keys and ran on a freed palette when the
  # editor closed), and the form is stored as it was.
  rm -rf "$work/$1.QZB" "$work/$1.QZD"* "$work/$2-fresh" && "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
  "$qzbuild" --write-forms "$work/$1.QZB" "$work/$2-fresh" >/dev/null
  local order
  for order in group-first size-first; do
    rm -rf "$work/$1.QZB" "$work/$1.QZD"* "$work/$2-switch" "$work/$2-sources" && mkdir -p "$work/$2-switch"
    "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
    if [ "$order" = group-first ]; then
      cp "$sample/tests/dropswitch.events" "$work/dropswitch.events"
    else
      sed 's/^click 200,167$/click 200,TOP/; s/^click 200,203$/click 200,167/; s/^click 200,TOP$/click 200,203/' \
        "$sample/tests/dropswitch.events" >"$work/dropswitch.events"
    fi
    timeout -k 10 240 "$qzdeskrun" "--display=$1" --events "$work/dropswitch.events" --snapshots "$work/$2-switch" \
      "$work/$1.QZB" --data "$work/$1.QZD" --design --form-editor "[Customers]Input" >"$work/$2-switch.out" \
      2>"$work/$2-switch.err" || { echo "the $1 run with two lists left by Escape ($order) failed ($?)"; cat "$work/$2-switch.err"; exit 1; }
    grep -q "Input closed: OK=0" "$work/$2-switch.out" || { echo "the $1 run with two lists left by Escape ($order) did not close the editor"; exit 1; }
    "$qzbuild" --write-forms "$work/$1.QZB" "$work/$2-sources" >/dev/null
    cmp -s "$work/$2-fresh/tables/Customers/forms/Input.json" "$work/$2-sources/tables/Customers/forms/Input.json" ||
      { echo "the $1 run with two lists left by Escape ($order) changed the form"; exit 1; }
  done
  rm -rf "$work/$2-switch" "$work/$2-sources" "$work/$2-fresh" "$work/dropswitch.events"
  # The dialog made larger, smaller and back: the names are drawn where they were at first, a
  # click where Size Based On is drawn drops its list down (the snapshot of the front window is
  # the list's, not the dialog's), and so does one where Access Group is, its two groups.
  rm -rf "$work/$1.QZB" "$work/$1.QZD"* "$work/$2-sized" "$work/$2-sources" && mkdir -p "$work/$2-sized"
  "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
  timeout -k 10 240 "$qzdeskrun" "--display=$1" --events "$sample/tests/dropresize.events" --snapshots "$work/$2-sized" \
    "$work/$1.QZB" --data "$work/$1.QZD" --design --form-editor "[Customers]Input" >"$work/$2-sized.out" \
    2>"$work/$2-sized.err" || { echo "the $1 run with the dialog resized failed ($?)"; cat "$work/$2-sized.err"; exit 1; }
  same_box "$2-sized" first grown 0 88 130 440 || { echo "the $1 run's rows moved when the dialog grew"; exit 1; }
  # Size Based On, chosen meanwhile, is the selected row: the rows above and below it.
  { same_box "$2-sized" first back 0 88 130 193 && same_box "$2-sized" first back 0 212 130 440; } ||
    { echo "the $1 run's rows moved when the dialog was sized back"; exit 1; }
  local opened
  for opened in size-open group-open; do
    size=$(python3 -S -c "import sys; sys.path.insert(0, '$sample_runs_dir'); from png_pixels import read_png; print(*read_png('$work/$2-sized/$opened.png')[:2])")
    [ "$size" != "400 600" ] || { echo "the $1 run's click where the row is drawn dropped no list down ($opened)"; exit 1; }
  done
  rows=$(python3 -S -c "import sys; sys.path.insert(0, '$sample_runs_dir'); from png_pixels import read_png; print((read_png('$work/$2-sized/group-open.png')[1] - 2) // 16)")
  [ "$rows" = 2 ] || { echo "the $1 run's list clicked at Access Group has $rows rows, not its two"; exit 1; }
  "$qzbuild" --write-forms "$work/$1.QZB" "$work/$2-sources" >/dev/null
  grep -q '"width": -20,' "$work/$2-sources/tables/Customers/forms/Input.json" ||
    { echo "the $1 run's choice in the list clicked where Size Based On is drawn was not stored"; exit 1; }
  rm -rf "$work/$2-sized" "$work/$2-sources"
  # The dialog closed by its window's close asked for, shown again and closed with the editor:
  # under the sanitizers a run that leaves the first dialog behind ends with a leak report.
  rm -rf "$work/$1.QZB" "$work/$1.QZD"*
  "$qzbuild" "$sample" "$work/$1.QZB" >/dev/null
  play_events "$1" "$2-props" propsclose.events "Input closed: OK=0" "$work/$1.QZB" "$work/$1.QZD" \
    --design --form-editor "[Customers]Input"
  rm -rf "$work/$2-props"
}

play_headless_and_x11
