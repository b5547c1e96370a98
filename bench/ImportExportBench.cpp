// Export and import of 100,000 records as tab text by qzdeskrun (an application built by qzbuild
// from bench/importexport, its start-up method timing Export data and Import data) next to the
// sqlite3 shell writing the same table as CSV and importing it into an empty copy, in the same
// run. Prints each best time of three and the ratio qzdeskrun / sqlite3.
//
//   qz_importexport_bench [QZBUILD QZDESKRUN]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchShell.h"

namespace fs = std::filesystem;

namespace {

struct IEBenchResult {
  double ms = -1;
  double count = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string qzbuild = argc > 2 ? argv[1] : QZ_BIN_DIR "/qzbuild";
  const std::string qzdeskrun = argc > 2 ? argv[2] : QZ_BIN_DIR "/qzdeskrun";
  const fs::path folder = MakeBenchFolder("qzimportexportbench");
  if (folder.empty()) return 1;
  std::string out;
  const std::string structure = (folder / "Bench.QZB").string();
  if (!BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/importexport", structure, folder)) return 1;
  std::map<std::string, IEBenchResult> qz;
  bool ran = Capture(Quote(qzdeskrun) + " " + Quote(structure) + " --data " +
                                Quote((folder / "Bench.QZD").string()) + " 2>&1",
                            out);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, name;
    IEBenchResult r;
    if (words >> tag >> name >> r.ms >> r.count && tag == "bench") qz[name] = r;
  }
  if (!ran || qz.size() != 2) {
    std::fprintf(stderr, "qzdeskrun failed:\n%s", out.c_str());
    fs::remove_all(folder);
    return 1;
  }

  // The same rows in sqlite3: a name, two numbers, a date as text and a boolean as 0 or 1.
  const std::string db = Quote((folder / "bench.sqlite").string());
  const std::string csv = Quote((folder / "people.csv").string());
  std::map<std::string, IEBenchResult> peer;
  if (Capture("command -v sqlite3 >/dev/null", out) &&
      Capture("sqlite3 " + db +
                         " \"CREATE TABLE person(name TEXT, age INTEGER, score REAL, born TEXT, member INTEGER);"
                         " CREATE TABLE copy(name TEXT, age INTEGER, score REAL, born TEXT, member INTEGER);"
                         " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                         " INSERT INTO person SELECT 'Person ' || i, i, i / 8.0, date('2000-01-01', '+' || (i % 9000)"
                         " || ' days'), (i % 3) = 0 FROM n;\"",
                     out)) {
    peer["export"].ms = BestOfThree("sqlite3 -csv " + db + " 'SELECT * FROM person' > " + csv, out);
    peer["import"].ms =
        BestOfThree("sqlite3 " + db + " 'DELETE FROM copy' '.import --csv " + (folder / "people.csv").string() +
                        " copy' 'SELECT COUNT(*) FROM copy'",
                    out);
    peer["import"].count = std::atof(out.c_str());
    Capture("wc -l < " + csv, out);
    peer["export"].count = std::atof(out.c_str());
  }
  fs::remove_all(folder);

  std::printf("%-8s %12s %12s %10s %10s\n", "work", "qzdeskrun ms", "sqlite3 ms", "ratio", "records");
  int status = 0;
  for (const char* name : {"export", "import"}) {
    const IEBenchResult& q = qz[name];
    auto p = peer.find(name);
    if (q.count != 100000) status = 1;
    if (p == peer.end() || p->second.ms < 0) {
      std::printf("%-8s %12.1f %12s %10s %10.0f\n", name, q.ms, "-", "-", q.count);
      continue;
    }
    std::printf("%-8s %12.1f %12.1f %10.2f %10.0f\n", name, q.ms, p->second.ms, q.ms / std::max(p->second.ms, 0.5),
                q.count);
    if (p->second.count != 100000) status = 1;
  }
  return status;
}
