# Sourced by the samples' scripts. This file's folder, for the helpers beside it (png_pixels.py).
case ${BASH_SOURCE[0]} in */*) sample_runs_dir=${BASH_SOURCE[0]%/*} ;; *) sample_runs_dir=. ;; esac
# The samples' scripts run their Python helpers (pixel checks, edits of a structure with sqlite3)
# with -S: they need nothing beyond the standard library, and the start-up hooks of the site's
# packages took two thirds of each start (30 ms against 9 here), hundreds of starts a suite.

# The work folder ($work) of a sample's event-script run: a fresh one of its own; with
# QZ_SAMPLE_HEADLESS, a fresh one under one name for the sample's headless test and its X11 test
# (which never run at once), so that the snapshots of dialogs showing its path compare equal.
# Files the program saves in the user's documents folder go to DOCS: a configuration home of its
# own, CONFIG, names it. Both are exported for the rest of the run.
use_documents_folder() {  # CONFIG DOCS
  export XDG_CONFIG_HOME=$1
  mkdir -p "$XDG_CONFIG_HOME"
  echo "XDG_DOCUMENTS_DIR=\"$2\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

sample_work_folder() {  # NAME
  if [ -z "${QZ_SAMPLE_HEADLESS:-}" ]; then
    mktemp -d "/tmp/$1-run-XXXXXX"
    return
  fi
  # Named by a hash of that folder (FNV-1a over its bytes, by the shell itself: no process for it),
  # so that two build trees running the same sample at once do not share one.
  local folder LC_ALL=C i code hash=2166136261
  for ((i = 0; i < ${#QZ_SAMPLE_HEADLESS}; i++)); do
    printf -v code %d "'${QZ_SAMPLE_HEADLESS:i:1}"
    hash=$((((hash ^ (code & 255)) * 16777619) & 0xFFFFFFFF))
  done
  printf -v folder '/tmp/%s-run-%06x' "$1" $((hash & 0xFFFFFF))
  rm -rf "$folder" && mkdir -m 700 "$folder" && echo "$folder"
}

# An ODBC driver set of the run's own in FOLDER: its odbcinst.ini names the SQLite driver as
# "QzSQLite3" and the driver manager reads FOLDER/odbc.ini and USER_INI only, never the machine's
# own files. Fails, saying so, when the SQLite ODBC driver is not installed.
use_sqlite_odbc() {  # FOLDER USER_INI
  local driver= d
  for d in /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so /usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so \
    /usr/lib/odbc/libsqlite3odbc.so; do
    [ -e "$d" ] && driver=$d && break
  done
  [ -n "$driver" ] || { echo "the SQLite ODBC driver (libsqliteodbc) is not installed"; return 1; }
  printf '[QzSQLite3]\nDriver=%s\nDontDLClose=1\n' "$driver" >"$1/odbcinst.ini"
  export ODBCSYSINI=$1 ODBCINI=$2
}

# Builds the sample's sources ($sample) into STRUCTURE with $qzbuild. With QZ_SAMPLE_HEADLESS, the
# headless test leaves what qzbuild wrote beside STRUCTURE for the sample's X11 test, which takes
# it instead of building again: once, and only while neither the sources nor qzbuild are newer.
sample_build() {  # STRUCTURE
  local structure=$1 saved=${QZ_SAMPLE_HEADLESS:-} folder path
  case $structure in */*) folder=${structure%/*} ;; *) folder=. ;; esac
  if [ -n "$saved" ] && [ "${QZ_X11_TESTS:-0}" = 1 ] && [ -d "$saved.build" ]; then
    # qzbuild reads the language from the program's Resources beside it, so those count too.
    if [ ! "$qzbuild" -nt "$saved.build" ] &&
       [ -z "$(find -L "$sample" "$(dirname "$qzbuild")/Resources/" -newer "$saved.build" -print -quit 2>/dev/null)" ]; then
      cp -a "$saved.build/." "$folder/" && rm -rf "$saved.build"
      [ -e "$structure" ] && return
    fi
    rm -rf "$saved.build"
  fi
  # What is beside the structure before the build (by the shell's globs: dot files too).
  local -A before=()
  for path in "$folder"/* "$folder"/.[!.]* "$folder"/..?*; do
    [ -e "$path" ] || [ -L "$path" ] && before[${path##*/}]=1
  done
  # Stamped before qzbuild reads the sources: a source saved during the build counts as newer.
  [ -z "$saved" ] || touch "$saved.stamp"
  "$qzbuild" "$sample" "$structure" >/dev/null || return 1
  if [ -n "$saved" ] && [ "${QZ_X11_TESTS:-0}" != 1 ]; then
    rm -rf "$saved.build" "$saved.build.partial" && mkdir -p "$saved.build.partial"
    # The structure and whatever else the build added beside it, in one copy.
    local added=()
    for path in "$folder"/* "$folder"/.[!.]* "$folder"/..?*; do
      { [ -e "$path" ] || [ -L "$path" ]; } && { [ "$path" -ef "$structure" ] || [ -z "${before[${path##*/}]:-}" ]; } &&
        added+=("$path")
    done
    cp -a "${added[@]}" "$saved.build.partial/"
    mv "$saved.build.partial" "$saved.build" && touch -r "$saved.stamp" "$saved.build"
  fi
  [ -z "$saved" ] || rm -f "$saved.stamp"
}

# Sourced by the samples' event-script runs. The caller defines `run MODE FOLDER` (plays its script
# on that display and checks the output); this plays it headless and, when X11 tests are on, under
# X11 too, and insists both runs took byte-identical snapshots; `x11_was_played` tells afterwards
# whether X11 was. Called as a plain statement, never in a condition: inside one `set -e` is off and
# a failing step of `run` would go unnoticed.
# With QZ_SAMPLE_HEADLESS (a folder), the headless run leaves its snapshot folders ($work/headless*)
# there and the X11 run takes them instead of playing headless again: the sample's headless test
# and its X11 test (run after it) then play the headless part once between them.
x11_played=0
x11_was_played() { [ "$x11_played" = 1 ]; }
play_headless_and_x11() {
  local saved=${QZ_SAMPLE_HEADLESS:-}
  x11_played=0
  if [ "${QZ_X11_TESTS:-0}" != 1 ]; then
    [ -z "$saved" ] || rm -rf "$saved" "$saved.partial"
    run headless headless
    echo "headless run done"
    if [ -n "$saved" ]; then
      mkdir -p "$saved.partial" && cp -r "$work"/headless* "$saved.partial/" && mv "$saved.partial" "$saved"
    fi
    return 0
  fi
  # Taken once: a later X11 run without a headless run before it plays headless itself.
  if [ -n "$saved" ] && [ -d "$saved" ]; then
    mv "$saved"/headless* "$work/" && rm -rf "$saved"
    echo "headless snapshots of the headless test taken"
  else
    run headless headless
    echo "headless run done"
  fi
  run x11 x11
  same_snapshots "$work/headless" "$work/x11"
  echo "x11 run done, same snapshots"
  x11_played=1
}

# That the X11 run took each snapshot of the headless run, byte for byte the same. Snapshots named
# live-* show figures of their moment (run times, sampled states, rates): both runs must take them,
# but they are not compared. Names by the shell's own expansions: a suite compares thousands.
same_snapshots() {  # HEADLESS_FOLDER X11_FOLDER
  local png name
  for png in "$1"/*.png; do
    name=${png##*/}
    case $name in
      live-*) [ -s "$2/$name" ] || { echo "the X11 run took no $name"; exit 1; } ;;
      *) cmp -s "$png" "$2/$name" || { echo "$name differs between headless and X11"; exit 1; } ;;
    esac
  done
}

# Plays the sample's tests/EVENTS on display MODE, snapshots in $work/FOLDER, and insists it ran
# and printed EXPECTED; OPTIONS go to the program before the structure. Uses $qzdeskrun, $sample,
# and $output_filter when set: a sed -E script applied to what was printed before it is compared
# (for what differs from run to run, such as times).
play_events() {  # MODE FOLDER EVENTS EXPECTED STRUCTURE DATA [OPTION...] (an empty DATA: no --data)
  local mode=$1 folder=$2 events=$3 expected=$4 structure=$5 data=$6
  shift 6
  local log="$work/$folder.${events%.events}"
  mkdir -p "$work/$folder"
  "$qzdeskrun" "--display=$mode" "$@" --events "$sample/tests/$events" --snapshots "$work/$folder" "$structure" \
    ${data:+--data "$data"} >"$log.out" 2>"$log.err" || { echo "the $mode run of $events failed:"; cat "$log.out" "$log.err"; exit 1; }
  local printed
  printed=$(sed -E "${output_filter:-}" "$log.out")
  if [ "$printed" != "$expected" ]; then
    echo "the $mode run of $events printed:"; cat "$log.out"; diff <(echo "$expected") <(echo "$printed") || true
    cat "$log.err"; exit 1
  fi
}

# That each snapshot $work/FOLDER/NAME.png was taken.
expect_snapshots() {  # FOLDER NAME...
  local folder=$1 name
  shift
  for name in "$@"; do
    [ -s "$work/$folder/$name.png" ] || { echo "the $folder run wrote no $name.png"; ls "$work/$folder"; exit 1; }
  done
}

# The colour of each point of a snapshot $work/FOLDER/NAME.png, against what it must be.
expect_pixels() {  # FOLDER NAME X,Y=#RRGGBB...
  local folder=$1 name=$2 spec points=() seen=() i=0
  shift 2
  for spec in "$@"; do points+=("${spec%%=*}"); done
  # One read of the snapshot for all its points.
  mapfile -t seen < <(python3 -S "$sample_runs_dir/png_pixels.py" "$work/$folder/$name.png" "${points[@]}")
  for spec in "$@"; do
    local point=${spec%%=*} colour=${spec#*=}
    [ "${seen[i]:-}" = "$colour" ] || { echo "$name.png at $point is ${seen[i]:-not read}, not $colour"; exit 1; }
    i=$((i + 1))
  done
}

# Whether a snapshot has, in the box X0,Y0 to X1,Y1, a pixel whose colour passes the test
# (a python expression of r, g, b).
has_pixel() {  # FOLDER NAME X0 Y0 X1 Y1 TEST
  python3 -S - "$work/$1/$2.png" "$3" "$4" "$5" "$6" "$7" "$sample_runs_dir" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from png_pixels import read_png
path, x0, y0, x1, y1, test = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
try:
    width, height, channels, rows = read_png(path)
except Exception as e:
    print(f"cannot read {path}: {e}")
    sys.exit(2)
if not (0 <= x0 < x1 <= width and 0 <= y0 < y1 <= height):
    print(f"the box {x0},{y0} to {x1},{y1} is not inside {path} ({width}x{height})")
    sys.exit(2)
# Compiled once: evaluating the text at each pixel took seconds over a large box. A test that
# cannot be evaluated compares nothing.
try:
    passes = eval(compile(f"lambda r, g, b: ({test})", "<test>", "eval"))
    found = any(passes(row[i], row[i + 1], row[i + 2])
                for row in rows[y0:y1] for i in range(x0 * channels, x1 * channels, channels))
except Exception as e:
    print(f"the pixel test \"{test}\" cannot be evaluated: {e}")
    sys.exit(2)
sys.exit(0 if found else 1)
PY
  pixel_answer $?
}

# Whether the box X0,Y0 to X1,Y1 has the same pixels in two snapshots of a folder.
same_box() {  # FOLDER NAME1 NAME2 X0 Y0 X1 Y1
  python3 -S - "$work/$1/$2.png" "$work/$1/$3.png" "$4" "$5" "$6" "$7" "$sample_runs_dir" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from png_pixels import read_png
try:
    a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
except Exception as e:
    print(f"cannot read a snapshot: {e}")
    sys.exit(2)
x0, y0, x1, y1 = map(int, sys.argv[3:7])
for path, img in zip(sys.argv[1:3], (a, b)):
    if not (0 <= x0 < x1 <= img[0] and 0 <= y0 < y1 <= img[1]):
        print(f"the box {x0},{y0} to {x1},{y1} is not inside {path} ({img[0]}x{img[1]})")
        sys.exit(2)
cut = lambda img: [img[3][y][x0 * img[2]:x1 * img[2]] for y in range(y0, y1)]
sys.exit(0 if cut(a) == cut(b) else 1)
PY
  pixel_answer $?
}

# A pixel check answers 0 or 1; anything else (a snapshot missing or unreadable, a box outside it)
# ends the run, so that a check written with `!` or `&&` cannot pass without comparing.
pixel_answer() {  # STATUS
  [ "$1" -le 1 ] || { echo "a pixel check could not compare (status $1)"; exit 2; }
  return "$1"
}

# Whether a picture matches a golden: the same size, at most MAX pixels with a channel further
# than TOLERANCE from the golden's.
like_golden() {  # PICTURE GOLDEN TOLERANCE MAX
  python3 -S - "$1" "$2" "$3" "$4" "$sample_runs_dir" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from png_pixels import read_png
a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
tolerance, most = int(sys.argv[3]), int(sys.argv[4])
if a[:2] != b[:2]:
    print(f"{sys.argv[1]} is {a[0]}x{a[1]}, the golden {b[0]}x{b[1]}")
    sys.exit(1)
different = 0
for y in range(a[1]):
    ra, rb = a[3][y], b[3][y]
    for x in range(a[0]):
        pa, pb = ra[x * a[2]:x * a[2] + 3], rb[x * b[2]:x * b[2] + 3]
        if any(abs(p - q) > tolerance for p, q in zip(pa, pb)):
            different += 1
if different > most:
    print(f"{sys.argv[1]}: {different} pixels differ from the golden")
    sys.exit(1)
PY
}

# That the running program PID uses at most 2% of a core over 5 seconds (WHAT names it in the
# message); it is killed afterwards. A loaded machine can lend an idle program a few ticks, so
# three spells are measured and one within the bar passes: a busy program fails all three. The
# scheduler's timed waits wake a program waiting on a window about 25 times a second, which the
# sanitizers' build pays 5 to 8 ticks of 500 for; a program that spins takes them all.
expect_idle() {  # PID WHAT
  local pid=$1 what=$2 hz before after used spell
  hz=$(getconf CLK_TCK)
  # A program that ended (a zombie keeps its frozen ticks) is no idle one.
  idle_pid_running() { [ -r "/proc/$pid/stat" ] && [ "$(awk '{print $3}' "/proc/$pid/stat")" != Z ]; }
  for spell in 1 2 3; do
    idle_pid_running || { echo "$what: the program is not running"; exit 1; }
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 5
    idle_pid_running || { echo "$what: the program ended during the 5 seconds"; exit 1; }
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    used=$((after - before))
    [ $((used * 50)) -le $((5 * hz)) ] && break
    echo "$what: $used ticks of $((5 * hz)) in 5 seconds (spell $spell)"
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Worded apart from the success line, which tests take as their pass.
  if [ $((used * 50)) -gt $((5 * hz)) ]; then
    echo "$what: not idle"
    exit 1
  fi
  echo "idle run used $used ticks in 5 seconds"
}

# Whether the X clipboard comes to hold TEXT, read by xclip while the program PID runs (it copied
# and waits, the clipboard its own), up to 30 s; PID is ended then. What it last held is in
# $x_clipboard.
x_clipboard=
x_clipboard_holds() {  # PID TEXT
  local pid=$1 text=$2
  x_clipboard=
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    x_clipboard=$(timeout 2 xclip -selection clipboard -o 2>/dev/null || true)
    [ "$x_clipboard" = "$text" ] && break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$x_clipboard" = "$text" ]
}
