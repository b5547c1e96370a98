#!/usr/bin/env bash
# The speed table: the same work run side by side in one run by the interpreter (bench/speed built
# with qzbuild, run by qzdeskrun), by a compiled copy of it (--design --compile, then --compiled),
# and, where they are installed, by python3, lua5.4 and C at -O2, each written as its users would
# write it. Each program times each work with its own clock in the process (the method clock's
# Milliseconds, time.perf_counter, os.clock, clock_gettime) and keeps the best of five rounds; each
# side runs as five processes taking turns with the others, and the table gives the median of the
# five. The last row is the start of an application that does nothing (bench/speed/empty): the whole
# process's wall time and its peak memory, beside `python3 -S -c pass` and `lua5.4 -e ''`.
#
#   bash bench/speed-table.sh [BIN_DIR]    (BIN_DIR holds qzbuild and qzdeskrun; by default the
#                                           optimised build's, build/bench/bin or build/release-test/bin)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-}
if [ -z "$bin" ]; then
  for candidate in build/bench/bin build/release-test/bin; do
    if [ -x "$candidate/qzdeskrun" ]; then bin=$candidate; break; fi
  done
fi
[ -n "$bin" ] && [ -x "$bin/qzdeskrun" ] && [ -x "$bin/qzbuild" ] || { echo "no qzbuild and qzdeskrun: build them, or name their folder" >&2; exit 2; }
bin=$(cd "$bin" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qzspeedtable.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$bin/qzbuild" bench/speed "$work/Speed.QZB" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
"$bin/qzbuild" bench/speed "$work/Compiled.QZB" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
compiled=1
"$bin/qzdeskrun" --design --compile "$work/Compiled.QZB" >"$work/compile.log" 2>&1 || {
  echo "the compiled copy could not be made:" >&2
  cat "$work/compile.log" >&2
  compiled=0
}
"$bin/qzbuild" bench/speed/empty "$work/Empty.QZB" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }

cat >"$work/speed.py" <<'PY'
import sys
import time
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
def loop_work():
    x = 0
    for i in range(1, 10000001):
        x = x + (i * 2 + 1) % 7
    return x
def array_work():
    a = [0.0] * 1000000
    for i in range(1000000):
        a[i] = float(((i + 1) * 619) % 1000003)
    a.sort()
    return sum(a) + a[0]
def text_work():
    t = ""
    for i in range(1, 200001):
        t += str(i % 10)
    return len(t)
def dict_work():
    d = {}
    for i in range(1000):
        d["k" + str(i)] = 0
    for i in range(1, 100001):
        key = "k" + str(i % 1000)
        d[key] = d[key] + 1
    total = 0
    for i in range(1000):
        total += d["k" + str(i)]
    return total
def spectral_work():
    n = 250
    u = [1.0] * n
    w = [0.0] * n
    v = [0.0] * n
    for _ in range(20):
        for i in range(n):
            w[i] = sum(u[j] / ((i + j) * (i + j + 1) / 2 + i + 1) for j in range(n))
        for i in range(n):
            v[i] = sum(w[j] / ((j + i) * (j + i + 1) / 2 + j + 1) for j in range(n))
        u, v = v, u
    vbv = sum(u[i] * v[i] for i in range(n))
    vv = sum(v[i] * v[i] for i in range(n))
    return (vbv / vv) ** 0.5
for name, work in (("fib", lambda: fib(27)), ("loop", loop_work), ("array", array_work), ("text", text_work),
                   ("dict", dict_work), ("spectral", spectral_work)):
    best = -1
    for _ in range(5):
        start = time.perf_counter()
        result = work()
        ms = (time.perf_counter() - start) * 1000
        if best < 0 or ms < best:
            best = ms
    print("bench", name, round(best, 2), result)
PY

cat >"$work/speed.lua" <<'LUA'
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local function loop_work()
  local x = 0
  for i = 1, 10000000 do x = x + (i * 2 + 1) % 7 end
  return x
end
local function array_work()
  local a = {}
  for i = 1, 1000000 do a[i] = ((i * 619) % 1000003) + 0.0 end
  table.sort(a)
  local total = 0
  for i = 1, 1000000 do total = total + a[i] end
  return total + a[1]
end
local function text_work()
  local parts = {}
  for i = 1, 200000 do parts[#parts + 1] = tostring(i % 10) end
  return #table.concat(parts)
end
local function dict_work()
  local d = {}
  for i = 0, 999 do d["k" .. i] = 0 end
  for i = 1, 100000 do
    local key = "k" .. (i % 1000)
    d[key] = d[key] + 1
  end
  local total = 0
  for i = 0, 999 do total = total + d["k" .. i] end
  return total
end
local function spectral_work()
  local n = 250
  local u, v, w = {}, {}, {}
  for i = 1, n do u[i] = 1.0 end
  for _ = 1, 20 do
    for i = 1, n do
      local sum = 0
      for j = 1, n do sum = sum + u[j] / ((i + j - 2) * (i + j - 1) / 2 + i) end
      w[i] = sum
    end
    for i = 1, n do
      local sum = 0
      for j = 1, n do sum = sum + w[j] / ((j + i - 2) * (j + i - 1) / 2 + j) end
      v[i] = sum
    end
    u, v = v, u
  end
  local vbv, vv = 0, 0
  for i = 1, n do
    vbv = vbv + u[i] * v[i]
    vv = vv + v[i] * v[i]
  end
  return math.sqrt(vbv / vv)
end
for _, w in ipairs({{"fib", function() return fib(27) end}, {"loop", loop_work}, {"array", array_work},
                    {"text", text_work}, {"dict", dict_work}, {"spectral", spectral_work}}) do
  local best, result = -1, nil
  for _ = 1, 5 do
    local start = os.clock()
    result = w[2]()
    local ms = (os.clock() - start) * 1000
    if best < 0 or ms < best then best = ms end
  end
  print(string.format("bench %s %.2f %.17g", w[1], best, result))
end
LUA

cat >"$work/speed.c" <<'C'
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}
static long Fib(long n) { return n < 2 ? n : Fib(n - 1) + Fib(n - 2); }
static double FibWork(void) { return (double)Fib(27); }
static double LoopWork(void) {
  volatile long step = 1;
  long x = 0;
  for (long i = 1; i <= 10000000; i += step) x = x + (i * 2 + 1) % 7;
  return (double)x;
}
static int Compare(const void* a, const void* b) {
  double l = *(const double*)a, r = *(const double*)b;
  return (l > r) - (l < r);
}
static double ArrayWork(void) {
  double* a = malloc(1000000 * sizeof(double));
  for (long i = 0; i < 1000000; ++i) a[i] = (double)(((i + 1) * 619) % 1000003);
  qsort(a, 1000000, sizeof(double), Compare);
  double total = 0;
  for (long i = 0; i < 1000000; ++i) total += a[i];
  total += a[0];
  free(a);
  return total;
}
static double TextWork(void) {
  size_t length = 0, capacity = 16;
  char* t = malloc(capacity);
  for (int i = 1; i <= 200000; ++i) {
    char digits[16];
    int n = snprintf(digits, sizeof digits, "%d", i % 10);
    if (length + (size_t)n + 1 > capacity) t = realloc(t, capacity *= 2);
    memcpy(t + length, digits, (size_t)n);
    length += (size_t)n;
  }
  free(t);
  return (double)length;
}
// A table of 2048 slots, open addressing, keys copied in.
struct Slot { char key[16]; long value; int used; };
static unsigned Hash(const char* s) {
  unsigned h = 2166136261u;
  while (*s) h = (h ^ (unsigned char)*s++) * 16777619u;
  return h;
}
static long* Find(struct Slot* table, const char* key) {
  for (unsigned i = Hash(key) & 2047;; i = (i + 1) & 2047) {
    if (!table[i].used) {
      table[i].used = 1;
      strcpy(table[i].key, key);
      return &table[i].value;
    }
    if (strcmp(table[i].key, key) == 0) return &table[i].value;
  }
}
static double DictWork(void) {
  struct Slot* table = calloc(2048, sizeof(struct Slot));
  char key[16];
  for (int i = 0; i < 1000; ++i) {
    snprintf(key, sizeof key, "k%d", i);
    *Find(table, key) = 0;
  }
  for (int i = 1; i <= 100000; ++i) {
    snprintf(key, sizeof key, "k%d", i % 1000);
    *Find(table, key) += 1;
  }
  long total = 0;
  for (int i = 0; i < 1000; ++i) {
    snprintf(key, sizeof key, "k%d", i);
    total += *Find(table, key);
  }
  free(table);
  return (double)total;
}
static double SpectralWork(void) {
  enum { n = 250 };
  double u[n], v[n], w[n];
  for (int i = 0; i < n; ++i) u[i] = 1;
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += u[j] / ((i + j) * (i + j + 1) / 2 + i + 1);
      w[i] = sum;
    }
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += w[j] / ((j + i) * (j + i + 1) / 2 + j + 1);
      v[i] = sum;
    }
    memcpy(w, u, sizeof u);
    memcpy(u, v, sizeof u);
    memcpy(v, w, sizeof u);
  }
  double vbv = 0, vv = 0;
  for (int i = 0; i < n; ++i) {
    vbv += u[i] * v[i];
    vv += v[i] * v[i];
  }
  return sqrt(vbv / vv);
}
int main(void) {
  struct { const char* name; double (*work)(void); } works[] = {
      {"fib", FibWork}, {"loop", LoopWork}, {"array", ArrayWork}, {"text", TextWork}, {"dict", DictWork},
      {"spectral", SpectralWork}};
  for (size_t k = 0; k < sizeof works / sizeof works[0]; ++k) {
    double best = -1, result = 0;
    for (int round = 0; round < 5; ++round) {
      double start = Now();
      result = works[k].work();
      double ms = Now() - start;
      if (best < 0 || ms < best) best = ms;
    }
    printf("bench %s %.2f %.17g\n", works[k].name, best, result);
  }
  return 0;
}
C

sides="qz"
[ "$compiled" = 1 ] && sides="$sides compiled"
command -v python3 >/dev/null && sides="$sides python3"
command -v lua5.4 >/dev/null && sides="$sides lua"
if command -v cc >/dev/null && cc -O2 -o "$work/speed-c" "$work/speed.c" -lm 2>"$work/cc.log"; then
  sides="$sides c"
fi

QZDESKRUN=$bin/qzdeskrun WORK=$work SIDES=$sides python3 -S - <<'PY'
import os
import statistics
import subprocess
import sys
import time

work, sides = os.environ["WORK"], os.environ["SIDES"].split()
qzdeskrun = os.environ["QZDESKRUN"]
commands = {
    "qz": [qzdeskrun, os.path.join(work, "Speed.QZB")],
    "compiled": [qzdeskrun, "--compiled", os.path.join(work, "Compiled.QZB")],
    "python3": ["python3", "-S", os.path.join(work, "speed.py")],
    "lua": ["lua5.4", os.path.join(work, "speed.lua")],
    "c": [os.path.join(work, "speed-c")],
}
starts = {
    "qz": [qzdeskrun, os.path.join(work, "Empty.QZB")],
    "python3": ["python3", "-S", "-c", "pass"],
    "lua": ["lua5.4", "-e", ""],
}
rows = [("fib", "Fib(27)"), ("loop", "loop, 10M rounds of arithmetic"), ("array", "1M-element array fill, sort, sum"),
        ("text", "text by 200k appends (`String($i%10)` in it)"), ("dict", "object used as a dictionary"),
        ("spectral", "spectral norm, n=250 (division in the inner loop)")]
times = {side: {} for side in sides}
results = {side: {} for side in sides}

def run_side(side):
    out = subprocess.run(commands[side], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    found = False
    for line in out.stdout.splitlines():
        words = line.split()
        if len(words) == 4 and words[0] == "bench":
            times[side].setdefault(words[1], []).append(float(words[2]))
            results[side].setdefault(words[1], float(words[3]))
            found = True
    if out.returncode != 0 or not found:
        sys.stderr.write("%s failed (status %d):\n%s" % (side, out.returncode, out.stdout))

# The start of a process: its wall time and its peak resident memory.
def start_once(command):
    begin = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    return (time.perf_counter() - begin) * 1000, usage.ru_maxrss / 1024, status

start_times = {side: [] for side in starts if side in sides}
start_memory = {side: [] for side in start_times}
for _ in range(5):
    for side in sides:
        run_side(side)
    for side in start_times:
        # Best of five starts a process, as the works keep their best round.
        best = None
        for _ in range(5):
            ms, mib, status = start_once(starts[side])
            if status != 0:
                sys.stderr.write("%s's start ended with status %d\n" % (side, status))
            if best is None or ms < best[0]:
                best = (ms, mib)
        start_times[side].append(best[0])
        start_memory[side].append(best[1])

def cell(side, name):
    values = times.get(side, {}).get(name)
    if not values:
        return ""
    text = "%.2f" % statistics.median(values)
    mine, theirs = results["qz"].get(name), results[side].get(name)
    if mine is not None and theirs is not None and abs(mine - theirs) > 1e-6 * max(1.0, abs(theirs)):
        text += " (result differs)"
    return text

columns = [("qz", "interpreted"), ("compiled", "compiled"), ("python3", "CPython"), ("lua", "Lua 5.4"), ("c", "C -O2")]
print("| work | " + " | ".join(label for _, label in columns) + " |")
print("|---|" + "---|" * len(columns))
for name, label in rows:
    print("| %s | %s |" % (label, " | ".join(cell(side, name) for side, _ in columns)))
def start_cell(side):
    if side not in start_times or not start_times[side]:
        return ""
    return "%.1f ms; %.0f MiB" % (statistics.median(start_times[side]), statistics.median(start_memory[side]))
print("| start-up of an empty application (whole process, wall; peak memory) | %s | | %s | %s | |" %
      (start_cell("qz"), start_cell("python3"), start_cell("lua")))
print("\nmilliseconds, the median of five processes of each side's best of five rounds; %s" % qzdeskrun)
PY
