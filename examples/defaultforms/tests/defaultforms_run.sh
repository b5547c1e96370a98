#!/usr/bin/env bash
# Builds the default forms sample (a table Person without forms) and runs it in the user mode as a
# user would, headless, and under X11 when a display is there (scripts/with-xvfb), once for each
# value of the user's setting "automatic_form_creation": with 3 the forms are made without a
# question, the list shows in the output form and New Record opens the input form, where a person
# is entered; qzbuild --write-forms then writes both forms (the picture on the input form only) and
# a second run shows the list at once; qzdeskrun --design --new-form makes a third form in the
# new-form dialog and the wizard, its labels above the fields and no buttons as chosen there, and a
# fourth made with Create and Edit opens in the form editor; a list form made there draws its
# picture buttons and separators as pictures (in the editor and qzbuild --form-pictures), and its
# buttons that no standard action serves have methods: in the first list, New Record opens the
# input form and Show All shows every record.
# With 2 the question names [Person] and No for All leaves it without forms; with 1 nothing is
# asked and nothing made.
#   defaultforms_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../../scripts/sample-runs.sh"
qzbuild=$1 qzdeskrun=$2 sample=$3
work=$(sample_work_folder defaultforms)
trap 'rm -rf "$work"' EXIT

# A fresh application ($app) in $work/FOLDER, the user's setting written where the program reads it.
fresh() {  # FOLDER SETTING
  app="$work/$1/app$2"
  rm -rf "$app" && mkdir -p "$app"
  "$qzbuild" "$sample" "$app/Defaults.QZB" >/dev/null
  export XDG_CONFIG_HOME="$work/$1/config$2"
  local prefs="$XDG_CONFIG_HOME/Qz/Defaults.QZB/preferences.QzPreferences"
  mkdir -p "$(dirname "$prefs")"
  echo "<preferences><general><automatisms automatic_form_creation=\"$2\"/></general></preferences>" >"$prefs"
}

# The fields a written form shows, in their order.
fields_of() {  # FORM_JSON
  python3 -S - "$1" <<'PY'
import json, sys
form = json.load(open(sys.argv[1]))
objects = form.get("everyPage", []) + [o for p in form["pages"] for o in p["objects"]]
print(" ".join(o["field"] for o in objects if o.get("class") == "field"))
PY
}

# Whether each field of a written form has its label (a text of the field's name) above it.
labels_above() {  # FORM_JSON
  python3 -S - "$1" <<'PY'
import json, sys
form = json.load(open(sys.argv[1]))
objects = form.get("everyPage", []) + [o for p in form["pages"] for o in p["objects"]]
labels = {o.get("text"): o["rect"] for o in objects if o.get("class") == "text"}
fields = [o for o in objects if o.get("class") == "field"]
sys.exit(0 if fields and all(f["field"] in labels and labels[f["field"]][2] <= f["rect"][0] for f in fields) else 1)
PY
}

run() {  # MODE FOLDER
  fresh "$2" 3
  play_events "$1" "$2" always.events "" "$app/Defaults.QZB" "$app/Defaults.QZD" --user-mode
  expect_snapshots "$2" list input saved
  # The list's first button shows its picture (the glyph's blue), copied into the application; the
  # form is wider than the window, so a bar along the bottom scrolls it across.
  expect_pixels "$2" list 75,270=#204080
  "$qzbuild" --write-forms "$app/Defaults.QZB" "$app/written" >/dev/null
  local forms="$app/written/tables/Person/forms"
  [ "$(fields_of "$forms/Input.json")" = "name born member photo" ] ||
    { echo "the $1 run's input form shows: $(fields_of "$forms/Input.json")"; exit 1; }
  [ "$(fields_of "$forms/Output.json")" = "name born member" ] ||
    { echo "the $1 run's output form shows: $(fields_of "$forms/Output.json")"; exit 1; }
  # The next run asks nothing: the forms are there.
  echo '<preferences><general><automatisms automatic_form_creation="2"/></general></preferences>' \
    >"$XDG_CONFIG_HOME/Qz/Defaults.QZB/preferences.QzPreferences"
  play_events "$1" "$2" again.events "" "$app/Defaults.QZB" "$app/Defaults.QZD" --user-mode
  expect_snapshots "$2" again added shownall
  # A third form, from the developer's new-form dialog and the wizard.
  play_events "$1" "$2" newform.events "Form made: Form1" "$app/Defaults.QZB" "$app/Defaults.QZD" --design --new-form
  expect_snapshots "$2" newform wizard wizardoptions wizardbuttons accept
  rm -rf "$app/written"
  "$qzbuild" --write-forms "$app/Defaults.QZB" "$app/written" >/dev/null
  [ "$(fields_of "$forms/Form1.json")" = "name born member photo" ] ||
    { echo "the $1 run's new form shows: $(fields_of "$forms/Form1.json")"; exit 1; }
  labels_above "$forms/Form1.json" || { echo "the $1 run's new form has its labels beside the fields"; exit 1; }
  ! grep -q '"class": "button"' "$forms/Form1.json" || { echo "the $1 run's new form has buttons"; exit 1; }
  # A fourth, made to be edited: it opens in the form editor.
  play_events "$1" "$2" createedit.events "Form made: Form2" "$app/Defaults.QZB" "$app/Defaults.QZD" --design --new-form
  expect_snapshots "$2" editor
  # A list form, edited: its picture buttons and separators show their pictures there and in
  # the pictures qzbuild draws, and its buttons of no standard action run their own methods.
  play_events "$1" "$2" listform.events "Form made: Form3" "$app/Defaults.QZB" "$app/Defaults.QZD" --design --new-form
  expect_pixels "$2" listeditor 75,243=#204080 167,243=#A3A3A3
  rm -rf "$app/written" "$app/pictures"
  "$qzbuild" --write-forms "$app/Defaults.QZB" "$app/written" >/dev/null
  local button command
  for button in "bNewRecord:Add record" "bQuery:Query" "bOrderBy:Order by" "bShowAll:All records" \
                "bShowSubset:Get highlighted records" "bPrint:Print selection"; do
    command=${button#*:}
    grep -q "^$command(Current form table->" "$forms/Form3.${button%%:*}.txt" 2>/dev/null ||
      { echo "the $1 run's list form's ${button%%:*} has no method of its own: $(ls "$forms")"; exit 1; }
  done
  "$qzbuild" --form-pictures "$app/Defaults.QZB" "$app/pictures" >/dev/null
  [ "$(python3 -S "$sample_runs_dir/png_pixels.py" "$app/pictures/Person.Form3.png" 75,164 167,164 | tr '\n' ' ')" = \
    "#204080 #A3A3A3 " ] || { echo "the $1 run's list form is drawn by qzbuild without its button pictures"; exit 1; }
  rm -rf "$app/written"
  "$qzbuild" --write-forms "$app/Defaults.QZB" "$app/written" >/dev/null
  [ "$(fields_of "$forms/Form2.json")" = "name born member photo" ] ||
    { echo "the $1 run's edited form shows: $(fields_of "$forms/Form2.json")"; exit 1; }

  for setting in 2 1; do
    fresh "$2" "$setting"
    local events=ask.events
    [ "$setting" = 1 ] && events=never.events
    play_events "$1" "$2" "$events" "" "$app/Defaults.QZB" "$app/Defaults.QZD" --user-mode
    "$qzbuild" --write-forms "$app/Defaults.QZB" "$app/written" >/dev/null
    [ ! -e "$app/written/tables/Person/forms" ] || { echo "the $1 run with $setting made forms"; exit 1; }
  done
  expect_snapshots "$2" question noform never
}

play_headless_and_x11
x11_was_played || exit 0
