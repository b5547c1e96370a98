// Method text run by qzdeskrun as an application runs it (a structure built by qzbuild from
// bench/methods, opened with its data file, its start-up method timing each piece of work) next to
// the same work in python3 when there is one, in the same run. Prints each time and the ratio
// qzdeskrun / python3 (below 1: faster than CPython). The SQL work (5,000 INSERTs in a
// transaction, 2,000 SELECTs of one row by an indexed number) runs beside python3's sqlite3.
// A third side runs the same rounds with a break point in a method that is never called
// (qzdeskrun --debug-script), on a structure of its own (the list is stored with it): the column
// "debugger" is its time over the plain run's, which should stay within 1.03.
// A fourth side runs a copy compiled by the stand-in compiler (qzdeskrun --design --compile, then
// --compiled: the methods it cannot compile yet run interpreted), and a fifth the same work in
// Lua 5.4 (lua5.4) when there is one; the column "qz/lua" is the interpreted time over Lua's, and
// "compiled/py" and "compiled/lua" are the compiled time over theirs. A sixth side is the copy compiled without range checking (its
// methods' settings say so): the column "unchecked" is its time over the range-checked one's.
//
//   qz_method_bench [QZBUILD QZDESKRUN]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchShell.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  double ms = -1;
  double value = 0;
  int pass = 0;  // how many runs of its side came before the one whose value this is
};

// The same work as bench/methods, best of five rounds (a loaded machine slows some), one line
// "bench NAME MS RESULT" each.
const char* kPythonScript = R"PY(
import sqlite3
import sys
import time
# The SQL work on a data file of its own with the engine's settings, kept across the passes as
# the application's data file is.
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=NORMAL")
db.execute("CREATE TABLE IF NOT EXISTS Person(id INTEGER, name TEXT)")
db.execute("CREATE INDEX IF NOT EXISTS person_id ON Person(id)")
def insert_work():
    first = db.execute("SELECT COUNT(*) FROM Person").fetchone()[0]
    db.execute("BEGIN")
    for i in range(1, 5001):
        id = first + i
        db.execute("INSERT INTO Person (id, name) VALUES (?, ?)", (id, "Person " + str(id)))
    db.execute("COMMIT")
    return db.execute("SELECT COUNT(*) FROM Person").fetchone()[0] - first
def select_work():
    count = db.execute("SELECT COUNT(*) FROM Person").fetchone()[0]
    total = 0
    for i in range(1, 2001):
        row = db.execute("SELECT name FROM Person WHERE id = ?", (((i * 7919) % count) + 1,)).fetchone()
        total = total + (len(row[0]) if row else 0)
    return total
def Twice(n):
    return n * 2
def loop_work():
    s = "cd"
    for i in range(1, 1000001):
        x = (i * 2 + 1) % 7
        t = "ab" + s
        y = Twice(i)
    return x + y + len(t)
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
def append_work():
    t = ""
    for i in range(1, 100001):
        t = t + "x"
    return len(t)
def build_work():
    t = ""
    for k in range(1, 20001):
        t = t + "x" + str(k) + "y"
    return len(t)
def array_work():
    a = [0] * 200001
    for i in range(1, 200001):
        a[i] = i
    total = 0
    for i in range(1, 200001):
        total = total + a[i]
    return total
def grow_work():
    a = []
    for i in range(1, 30001):
        a.append("")
        a[len(a) - 1] = "e" + str(i)
    return len(a) + len(a[29999])
def fib_work():
    for _ in range(10):
        result = fib(25)
    return result
def grow_calls():
    for _ in range(10):
        result = grow_work()
    return result
# Fib(25) and the text array growth are timed over ten calls a round, as the method side times them.
for name, work, calls in (("loop", loop_work, 1), ("fib", fib_work, 10), ("append", append_work, 1),
                          ("build", build_work, 1), ("array", array_work, 1), ("grow", grow_calls, 10),
                          ("insert", insert_work, 1), ("select", select_work, 1)):
    best = -1
    for _ in range(5):
        start = time.perf_counter()
        result = work()
        ms = (time.perf_counter() - start) * 1000 / calls
        if best < 0 or ms < best:
            best = ms
    print("bench", name, round(best, 2), result)
)PY";

// The same work in Lua 5.4 (no SQL), best of five rounds, the same lines.
const char* kLuaScript = R"LUA(
local function Twice(n) return n * 2 end
local function loop_work()
  local s, x, y, t = "cd", 0, 0, ""
  for i = 1, 1000000 do
    x = (i * 2 + 1) % 7
    t = "ab" .. s
    y = Twice(i)
  end
  return x + y + #t
end
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local function fib_work()
  local result
  for _ = 1, 10 do result = fib(25) end
  return result
end
local function append_work()
  local t = ""
  for _ = 1, 100000 do t = t .. "x" end
  return #t
end
local function build_work()
  local t = ""
  for k = 1, 20000 do t = t .. "x" .. tostring(k) .. "y" end
  return #t
end
local function array_work()
  local a = {}
  for i = 1, 200000 do a[i] = i end
  local total = 0
  for i = 1, 200000 do total = total + a[i] end
  return total
end
local function grow_work()
  local a = {}
  for i = 1, 30000 do
    a[#a + 1] = ""
    a[#a] = "e" .. tostring(i)
  end
  return #a + #a[30000]
end
for _, w in ipairs({{"loop", loop_work, 1}, {"fib", fib_work, 10}, {"append", append_work, 1},
                    {"build", build_work, 1}, {"array", array_work, 1}, {"grow", grow_work, 1}}) do
  local best = -1
  local result
  for _ = 1, 5 do
    local start = os.clock()
    result = w[2]()
    local ms = (os.clock() - start) * 1000 / w[3]
    if best < 0 or ms < best then best = ms end
  end
  print(string.format("bench %s %.2f %s", w[1], best, tostring(math.tointeger(result) or result)))
end
)LUA";

std::map<std::string, Result> ReadResults(const std::string& output) {
  std::map<std::string, Result> results;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, name;
    Result r;
    if (words >> tag >> name >> r.ms >> r.value && tag == "bench") results[name] = r;
  }
  return results;
}

bool HasProgram(const char* name) {
  std::string out;
  return Capture(std::string("command -v ") + name + " 2>/dev/null", out) && !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string qzbuild = argc > 2 ? argv[1] : QZ_BIN_DIR "/qzbuild";
  const std::string qzdeskrun = argc > 2 ? argv[2] : QZ_BIN_DIR "/qzdeskrun";
  const fs::path folder = MakeBenchFolder("qzmethodbench");
  if (folder.empty()) return 1;
  const std::string structure = (folder / "Bench.QZB").string();
  std::string out;
  if (!BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/methods", structure, folder)) return 1;
  const std::string debugged = (folder / "Debugged.QZB").string();
  const std::string debugScript = (folder / "debug.txt").string();
  if (!BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/methods", debugged, folder)) return 1;
  if (FILE* f = std::fopen(debugScript.c_str(), "w")) {
    std::fputs("break Uncalled 2\n", f);
    std::fclose(f);
  }
  // The sides take turns, five passes each, and each keeps its best: a machine whose load comes
  // and goes then slows every side alike.
  const bool python3 = HasProgram("python3");
  const bool lua = HasProgram("lua5.4");
  const fs::path luaScript = folder / "bench.lua";
  if (lua) {
    if (FILE* f = std::fopen(luaScript.c_str(), "w")) {
      std::fputs(kLuaScript, f);
      std::fclose(f);
    }
  }
  // The compiled copy, compiled once.
  const std::string compiled = (folder / "Compiled.QZB").string();
  bool compiledReady = Capture(Quote(qzbuild) + " " + Quote(QZ_SOURCE_DIR "/bench/methods") + " " + Quote(compiled) +
                                   " 2>&1",
                               out) &&
                       Capture(Quote(qzdeskrun) + " --design --compile " + Quote(compiled) + " 2>&1", out);
  std::fprintf(stderr, "%s", compiledReady ? out.c_str() : "the compiled copy could not be made\n");
  // The same sources with range checking off in their settings, compiled once.
  const fs::path uncheckedSource = folder / "unchecked-source";
  const std::string unchecked = (folder / "Unchecked.QZB").string();
  fs::copy(QZ_SOURCE_DIR "/bench/methods", uncheckedSource, fs::copy_options::recursive);
  if (FILE* f = std::fopen((uncheckedSource / "settings.xml").c_str(), "w")) {
    std::fputs("<preferences><com.qzdeskrun><compiler><options range_checking=\"false\"/></compiler></com.qzdeskrun>"
               "</preferences>\n",
               f);
    std::fclose(f);
  }
  const bool uncheckedReady =
      Capture(Quote(qzbuild) + " " + Quote(uncheckedSource.string()) + " " + Quote(unchecked) + " 2>&1", out) &&
      Capture(Quote(qzdeskrun) + " --design --compile " + Quote(unchecked) + " 2>&1", out);
  if (!uncheckedReady) std::fprintf(stderr, "the copy without range checking could not be made:\n%s", out.c_str());
  const fs::path script = folder / "bench.py";
  if (python3) {
    if (FILE* f = std::fopen(script.c_str(), "w")) {
      std::fputs(kPythonScript, f);
      std::fclose(f);
    }
  }
  std::map<std::string, Result> qz, python, withBreak, native, luaResults, nativeUnchecked;
  // Each run adds rows to its side's own table and the SELECT work reads rows spread over all of
  // them, so its result depends on how many runs of that side came before: a side's result is
  // compared with qzdeskrun's after as many runs (a side whose earlier run failed has a smaller
  // table than qzdeskrun's in the same pass; one that printed no line for a piece of work has its
  // first result from a later run).
  std::vector<std::map<std::string, Result>> qzPasses;
  // The best time of the passes, and the result of the first that gave one, with the number of
  // the side's runs before it.
  auto keepBest = [](std::map<std::string, Result>& best, const std::map<std::string, Result>& results, int runs) {
    for (auto [name, result] : results) {
      result.pass = runs;
      auto it = best.find(name);
      if (it == best.end()) best[name] = result;
      else if (result.ms < it->second.ms) it->second.ms = result.ms;
    }
  };
  // A side that fails a pass is told, not dropped: its other passes still count.
  std::map<const void*, int> runsBefore;
  auto runSide = [&](const char* label, const std::string& command, std::map<std::string, Result>& best, int pass) {
    int& runs = runsBefore[&best];
    if (Capture(command, out)) keepBest(best, ReadResults(out), runs++);
    else std::fprintf(stderr, "%s failed in pass %d:\n%s", label, pass + 1, out.c_str());
  };
  for (int pass = 0; pass < 5; ++pass) {
    bool ran = Capture(Quote(qzdeskrun) + " " + Quote(structure) + " 2>&1", out);
    const std::map<std::string, Result> results = ReadResults(out);
    if (!ran || results.empty()) {
      std::fprintf(stderr, "qzdeskrun failed:\n%s", out.c_str());
      fs::remove_all(folder);
      return 1;
    }
    keepBest(qz, results, pass);
    qzPasses.push_back(results);
    ran = Capture(Quote(qzdeskrun) + " --debug-script " + Quote(debugScript) + " " + Quote(debugged) + " 2>&1", out);
    const std::map<std::string, Result> debuggedResults = ReadResults(out);
    if (!ran || debuggedResults.empty()) {
      std::fprintf(stderr, "qzdeskrun --debug-script failed:\n%s", out.c_str());
      fs::remove_all(folder);
      return 1;
    }
    keepBest(withBreak, debuggedResults, pass);
    if (python3)
      runSide("python3", "python3 " + Quote(script.string()) + " " + Quote((folder / "bench.sqlite").string()), python, pass);
    if (compiledReady) runSide("the compiled copy", Quote(qzdeskrun) + " --compiled " + Quote(compiled) + " 2>&1", native, pass);
    if (lua) runSide("lua5.4", "lua5.4 " + Quote(luaScript.string()), luaResults, pass);
    if (uncheckedReady)
      runSide("the copy without range checking", Quote(qzdeskrun) + " --compiled " + Quote(unchecked) + " 2>&1",
              nativeUnchecked, pass);
  }
  fs::remove_all(folder);

  std::printf("%-8s %12s %12s %12s %10s %10s %12s %12s %10s %10s %10s\n", "work", "qzdeskrun ms", "python3 ms", "ratio",
              "debugger", "compiled ms", "compiled/py", "lua5.4 ms", "qz/lua", "compiled/lua", "unchecked");
  int status = 0;
  auto millis = [](const std::map<std::string, Result>& side, const char* name) {
    auto it = side.find(name);
    return it == side.end() ? -1.0 : it->second.ms;
  };
  // A time under the clock's millisecond counts as half a millisecond (python3's and lua5.4's
  // clocks read finer).
  auto ratio = [](double a, double b) { return a < 0 || b < 0 ? -1.0 : std::max(a, 0.5) / std::max(b, 0.05); };
  // Two times of the method clock: each under its millisecond counts as half of one.
  auto clockRatio = [](double a, double b) { return a < 0 || b < 0 ? -1.0 : std::max(a, 0.5) / std::max(b, 0.5); };
  auto column = [](double value, const char* format) {
    char text[32];
    if (value < 0) return std::string("-");
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  for (const char* name : {"loop", "fib", "append", "build", "array", "grow", "insert", "select"}) {
    auto q = qz.find(name);
    if (q == qz.end()) {
      std::printf("%-8s %12s\n", name, "missing");
      status = 1;
      continue;
    }
    auto p = python.find(name);
    auto d = withBreak.find(name);
    const double debuggerRatio = clockRatio(d == withBreak.end() ? -1 : d->second.ms, q->second.ms);
    std::string check;
    auto differs = [&](const std::map<std::string, Result>& side, const char* label) {
      auto it = side.find(name);
      if (it == side.end()) return;
      const std::map<std::string, Result>& samePass = qzPasses[size_t(it->second.pass)];
      auto own = samePass.find(name);
      if (own == samePass.end()) check += std::string("  (no qzdeskrun result in the pass of ") + label + "'s)";
      else if (std::fabs(own->second.value - it->second.value) > 1e-6 * std::fabs(it->second.value))
        check += std::string("  (") + label + " result differs)";
    };
    differs(python, "python3");
    differs(native, "compiled");
    differs(luaResults, "lua5.4");
    differs(nativeUnchecked, "unchecked");
    const double py = p == python.end() ? -1 : p->second.ms;
    const double compiledMs = millis(native, name), luaMs = millis(luaResults, name);
    const double uncheckedMs = millis(nativeUnchecked, name);
    std::printf("%-8s %12.2f %12s %12s %10s %10s %12s %12s %10s %10s %10s%s\n", name, q->second.ms,
                column(py, "%.2f").c_str(), column(ratio(q->second.ms, py), "%.2f").c_str(),
                column(debuggerRatio, "%.3f").c_str(), column(compiledMs, "%.2f").c_str(),
                column(ratio(compiledMs, py), "%.3f").c_str(), column(luaMs, "%.2f").c_str(),
                column(ratio(q->second.ms, luaMs), "%.3f").c_str(), column(ratio(compiledMs, luaMs), "%.3f").c_str(), column(clockRatio(uncheckedMs, compiledMs), "%.3f").c_str(),
                check.c_str());
    if (!check.empty()) status = 1;
  }
  return status;
}
