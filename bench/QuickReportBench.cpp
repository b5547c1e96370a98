// A quick report over 100,000 records (sorted by region, a break line with the sums after each
// of its 20 regions and the grand total) run to a text file by qzdeskrun (an application built by
// qzbuild from bench/quickreport, its start-up method timing Run report) next to the sqlite3
// shell writing the same grouped sums of the same table as CSV, in the same run. Prints each
// best time of three and the ratio qzdeskrun / sqlite3.
//
//   qz_quickreport_bench [QZBUILD QZDESKRUN]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/BenchShell.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string qzbuild = argc > 2 ? argv[1] : QZ_BIN_DIR "/qzbuild";
  const std::string qzdeskrun = argc > 2 ? argv[2] : QZ_BIN_DIR "/qzdeskrun";
  const fs::path folder = MakeBenchFolder("qzquickreportbench");
  if (folder.empty()) return 1;
  std::string out;
  const std::string structure = (folder / "Bench.QZB").string();
  if (!BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/quickreport", structure, folder)) return 1;
  const bool ran =
      Capture(Quote(qzdeskrun) + " " + Quote(structure) + " --data " + Quote((folder / "Bench.QZD").string()) + " 2>&1",
              out);
  double qzMs = -1, ok = 0;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, name;
    double ms = 0, flag = 0;
    if (words >> tag >> name >> ms >> flag && tag == "bench" && name == "report") qzMs = ms, ok = flag;
  }
  std::string counted;
  Capture("wc -l < " + Quote((folder / "report.txt").string()), counted);
  // The title, 100,000 records, 20 break lines and the grand total.
  const long qzLines = std::atol(counted.c_str());
  if (!ran || qzMs < 0 || ok != 1) {
    std::fprintf(stderr, "qzdeskrun failed:\n%s", out.c_str());
    fs::remove_all(folder);
    return 1;
  }

  // The same sales in sqlite3, their sums by region as CSV.
  const std::string db = Quote((folder / "bench.sqlite").string());
  const std::string csv = Quote((folder / "sums.csv").string());
  double peerMs = -1;
  long peerLines = 0;
  if (Capture("command -v sqlite3 >/dev/null", out) &&
      Capture("sqlite3 " + db +
                  " \"CREATE TABLE sale(region TEXT, amount INTEGER);"
                  " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                  " INSERT INTO sale SELECT 'Region ' || ((i % 20) + 10), i % 100 FROM n;\"",
              out)) {
    peerMs = BestOfThree("sqlite3 -csv " + db +
                                " 'SELECT region, SUM(amount) FROM sale GROUP BY region ORDER BY region' > " + csv,
                            out);
    Capture("wc -l < " + csv, out);
    peerLines = std::atol(out.c_str());
  }
  fs::remove_all(folder);

  std::printf("%-8s %12s %12s %10s %10s %10s\n", "work", "qzdeskrun ms", "sqlite3 ms", "ratio", "lines", "sums");
  if (peerMs < 0) {
    std::printf("%-8s %12.1f %12s %10s %10ld %10s\n", "report", qzMs, "-", "-", qzLines, "-");
  } else {
    std::printf("%-8s %12.1f %12.1f %10.2f %10ld %10ld\n", "report", qzMs, peerMs, qzMs / std::max(peerMs, 0.5),
                qzLines, peerLines);
  }
  return qzLines == 100022 && (peerMs < 0 || peerLines == 20) ? 0 : 1;
}
