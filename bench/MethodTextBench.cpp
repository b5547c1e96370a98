// Method text run by qzdeskrun as an application runs it (a structure built by qzbuild from
// bench/methods, opened with its data file, its start-up method timing each piece of work) next to
// the same work in python3 when there is one, in the same run. Prints each time and the ratio
// qzdeskrun / python3 (below 1: faster than CPython). The SQL work (5,000 INSERTs in a
// transaction, 2,000 SELECTs of one row by an indexed number) runs beside python3's sqlite3.
// A third side runs the same rounds with a break point in a method that is never called
// (qzdeskrun --debug-script), on a structure of its own (the list is stored with it): the column
// "debugger" is its time over the plain run's, which should stay within 1.03.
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
# Fib(25) is timed over ten calls a round, as the method side times it.
for name, work, calls in (("loop", loop_work, 1), ("fib", fib_work, 10), ("append", append_work, 1),
                          ("build", build_work, 1), ("array", array_work, 1), ("grow", grow_work, 1),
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

bool HasPython() {
  std::string out;
  return Capture("command -v python3 2>/dev/null", out) && !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string qzbuild = argc > 2 ? argv[1] : QZ_BIN_DIR "/qzbuild";
  const std::string qzdeskrun = argc > 2 ? argv[2] : QZ_BIN_DIR "/qzdeskrun";
  std::string pattern = (fs::temp_directory_path() / "qzmethodbenchXXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;
  const std::string structure = (folder / "Bench.QZB").string();
  std::string out;
  if (!Capture(Quote(qzbuild) + " " + Quote(QZ_SOURCE_DIR "/bench/methods") + " " + Quote(structure) + " 2>&1", out)) {
    std::fprintf(stderr, "qzbuild failed:\n%s", out.c_str());
    fs::remove_all(folder);
    return 1;
  }
  const std::string debugged = (folder / "Debugged.QZB").string();
  const std::string debugScript = (folder / "debug.txt").string();
  if (!Capture(Quote(qzbuild) + " " + Quote(QZ_SOURCE_DIR "/bench/methods") + " " + Quote(debugged) + " 2>&1", out)) {
    std::fprintf(stderr, "qzbuild failed:\n%s", out.c_str());
    fs::remove_all(folder);
    return 1;
  }
  if (FILE* f = std::fopen(debugScript.c_str(), "w")) {
    std::fputs("break Uncalled 2\n", f);
    std::fclose(f);
  }
  // The sides take turns, five passes each, and each keeps its best: a machine whose load comes
  // and goes then slows every side alike.
  const bool python3 = HasPython();
  const fs::path script = folder / "bench.py";
  if (python3) {
    if (FILE* f = std::fopen(script.c_str(), "w")) {
      std::fputs(kPythonScript, f);
      std::fclose(f);
    }
  }
  std::map<std::string, Result> qz, python, withBreak;
  auto keepBest = [](std::map<std::string, Result>& best, const std::map<std::string, Result>& pass) {
    for (const auto& [name, result] : pass) {
      auto it = best.find(name);
      if (it == best.end() || result.ms < it->second.ms) best[name] = result;
    }
  };
  for (int pass = 0; pass < 5; ++pass) {
    bool ran = Capture(Quote(qzdeskrun) + " " + Quote(structure) + " 2>&1", out);
    const std::map<std::string, Result> results = ReadResults(out);
    if (!ran || results.empty()) {
      std::fprintf(stderr, "qzdeskrun failed:\n%s", out.c_str());
      fs::remove_all(folder);
      return 1;
    }
    keepBest(qz, results);
    ran = Capture(Quote(qzdeskrun) + " --debug-script " + Quote(debugScript) + " " + Quote(debugged) + " 2>&1", out);
    const std::map<std::string, Result> debuggedResults = ReadResults(out);
    if (!ran || debuggedResults.empty()) {
      std::fprintf(stderr, "qzdeskrun --debug-script failed:\n%s", out.c_str());
      fs::remove_all(folder);
      return 1;
    }
    keepBest(withBreak, debuggedResults);
    if (python3 && Capture("python3 " + Quote(script.string()) + " " + Quote((folder / "bench.sqlite").string()), out))
      keepBest(python, ReadResults(out));
  }
  fs::remove_all(folder);

  std::printf("%-8s %12s %12s %10s %10s  %s\n", "work", "qzdeskrun ms", "python3 ms", "ratio", "debugger", "");
  int status = 0;
  for (const char* name : {"loop", "fib", "append", "build", "array", "grow", "insert", "select"}) {
    auto q = qz.find(name);
    auto p = python.find(name);
    if (q == qz.end()) {
      std::printf("%-8s %12s\n", name, "missing");
      status = 1;
      continue;
    }
    auto d = withBreak.find(name);
    const double debuggerRatio =
        d == withBreak.end() ? -1 : std::max(d->second.ms, 0.5) / std::max(q->second.ms, 0.5);
    if (p == python.end()) {
      std::printf("%-8s %12.1f %12s %10s %10.3f\n", name, q->second.ms, "-", "-", debuggerRatio);
      continue;
    }
    const char* check = std::fabs(q->second.value - p->second.value) <= 1e-6 * std::fabs(p->second.value)
                            ? ""
                            : "  (results differ)";
    // A time under the clock's millisecond counts as half a millisecond.
    double ratio = std::max(q->second.ms, 0.5) / std::max(p->second.ms, 0.05);
    std::printf("%-8s %12.2f %12.2f %10.2f %10.3f%s\n", name, q->second.ms, p->second.ms, ratio, debuggerRatio, check);
    if (*check) status = 1;
  }
  return status;
}
