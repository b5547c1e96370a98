// Export and import of 100,000 and 500,000 records as tab text, and a quick report of 100,000
// records with 20 groups to a text file, by qzdeskrun (applications built by qzbuild from
// bench/importexport and bench/quickreport, their start-up methods timing Export data, Import
// data and Run report) next to the same work in one run by python3 (its csv module and sqlite3)
// and by the sqlite3 shell (-csv and .import). Prints each best time and the ratios qzdeskrun /
// python3 and qzdeskrun / sqlite3.
//
//   qz_importexport_bench [QZBUILD QZDESKRUN]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The "bench NAME MS COUNT" lines of a run of qzdeskrun.
bool RunBenchApplication(const std::string& qzdeskrun, const std::string& structure, const fs::path& data,
                         std::map<std::string, IEBenchResult>& results) {
  std::string out;
  const bool ran = Capture(Quote(qzdeskrun) + " " + Quote(structure) + " --data " + Quote(data.string()) + " 2>&1", out);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, name;
    IEBenchResult r;
    if (words >> tag >> name >> r.ms >> r.count && tag == "bench") results[name] = r;
  }
  if (!ran) std::fprintf(stderr, "qzdeskrun failed:\n%s", out.c_str());
  return ran;
}

// The best of ROUNDS runs of the command, in milliseconds (-1 when one fails); its last output.
double BestOf(int rounds, const std::string& command, std::string& out) {
  double best = -1;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (!Capture(command, out)) return -1;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

// The peer in Python: the table written as tab text with csv.writer, a file read with csv.reader
// into an emptied table in one transaction, the grouped sums of the report written as lines.
const char* const kPythonPeer = R"(import csv, sqlite3, sys
work, db, path = sys.argv[1], sys.argv[2], sys.argv[3]
c = sqlite3.connect(db)
if work == 'export':
    with open(path, 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, delimiter='\t', lineterminator='\r\n')
        w.writerows(c.execute('SELECT name, age, score, born, member FROM person'))
    print(sum(1 for _ in open(path, encoding='utf-8')))
elif work == 'import':
    c.execute('DELETE FROM copy')
    with open(path, encoding='utf-8', newline='') as f:
        c.executemany('INSERT INTO copy VALUES (?, ?, ?, ?, ?)', csv.reader(f, delimiter='\t'))
    c.commit()
    print(c.execute('SELECT COUNT(*) FROM copy').fetchone()[0])
else:
    with open(path, 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, delimiter='\t', lineterminator='\r\n')
        total, group, sums = 0, None, 0
        for region, amount in c.execute('SELECT region, amount FROM sale ORDER BY region'):
            if group is not None and region != group:
                w.writerow(['Total ' + group, sums])
                sums = 0
            group = region
            w.writerow([region, amount])
            sums += amount
            total += amount
        w.writerow(['Total ' + group, sums])
        w.writerow(['All', total])
    print(sum(1 for _ in open(path, encoding='utf-8')))
)";

void PrintRow(const char* work, const IEBenchResult& qz, const IEBenchResult* python, const IEBenchResult* sqlite) {
  const auto ms = [](const IEBenchResult* r) { return r && r->ms >= 0 ? std::to_string(int(r->ms + 0.5)) : std::string("-"); };
  const auto ratio = [&](const IEBenchResult* r) {
    if (!r || r->ms < 0 || qz.ms < 0) return std::string("-");
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2f", qz.ms / std::max(r->ms, 0.5));
    return std::string(buffer);
  };
  std::printf("%-13s %9.0f %10s %10s %9s %9s %9.0f\n", work, qz.ms, ms(python).c_str(), ms(sqlite).c_str(),
              ratio(python).c_str(), ratio(sqlite).c_str(), qz.count);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string qzbuild = argc > 2 ? argv[1] : QZ_BIN_DIR "/qzbuild";
  const std::string qzdeskrun = argc > 2 ? argv[2] : QZ_BIN_DIR "/qzdeskrun";
  const fs::path folder = MakeBenchFolder("qzimportexportbench");
  if (folder.empty()) return 1;
  std::string out;
  const std::string structure = (folder / "Bench.QZB").string();
  const fs::path reportFolder = folder / "report";
  fs::create_directories(reportFolder);
  const std::string reportStructure = (reportFolder / "Report.QZB").string();
  if (!BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/importexport", structure, folder) ||
      !BuildBenchApplication(qzbuild, QZ_SOURCE_DIR "/bench/quickreport", reportStructure, reportFolder))
    return 1;
  std::map<std::string, IEBenchResult> qz;
  if (!RunBenchApplication(qzdeskrun, structure, folder / "Bench.QZD", qz) ||
      !RunBenchApplication(qzdeskrun, reportStructure, reportFolder / "Report.QZD", qz)) {
    fs::remove_all(folder);
    return 1;
  }
  Capture("wc -l < " + Quote((reportFolder / "report.txt").string()), out);
  qz["report"].count = std::atof(out.c_str());

  // The same rows in sqlite3: a name, two numbers, a date as text and a boolean as 0 or 1; the
  // same sales.
  const std::string db = Quote((folder / "bench.sqlite").string());
  const fs::path script = folder / "peer.py";
  std::ofstream(script) << kPythonPeer;
  std::map<std::string, IEBenchResult> python, sqlite;
  const bool peers = Capture("command -v sqlite3 >/dev/null && command -v python3 >/dev/null", out);
  for (const int rows : {100000, 500000}) {
    if (!peers) break;
    const std::string size = std::to_string(rows);
    const int rounds = rows > 100000 ? 2 : 3;
    Capture("rm -f " + db, out);
    if (!Capture("sqlite3 " + db +
                     " \"CREATE TABLE person(name TEXT, age INTEGER, score REAL, born TEXT, member INTEGER);"
                     " CREATE TABLE copy(name TEXT, age INTEGER, score REAL, born TEXT, member INTEGER);"
                     " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + size + ")"
                     " INSERT INTO person SELECT 'Person ' || i, i, i / 8.0, date('2000-01-01', '+' || (i % 9000)"
                     " || ' days'), (i % 3) = 0 FROM n;\"",
                 out))
      break;
    const std::string csv = (folder / ("people" + size + ".csv")).string();
    const std::string tab = (folder / ("peer" + size + ".txt")).string();
    const std::string py = "python3 -S " + Quote(script.string()) + " ";
    python["export" + size].ms = BestOf(rounds, py + "export " + db + " " + Quote(tab), out);
    python["export" + size].count = std::atof(out.c_str());
    // The table to replace holds the rows of an import before, as qzdeskrun's does.
    Capture(py + "import " + db + " " + Quote(tab), out);
    python["import" + size].ms = BestOf(rounds, py + "import " + db + " " + Quote(tab), out);
    python["import" + size].count = std::atof(out.c_str());
    sqlite["export" + size].ms = BestOf(rounds, "sqlite3 -csv " + db + " 'SELECT * FROM person' > " + Quote(csv), out);
    Capture("wc -l < " + Quote(csv), out);
    sqlite["export" + size].count = std::atof(out.c_str());
    sqlite["import" + size].ms =
        BestOf(rounds, "sqlite3 " + db + " 'DELETE FROM copy' '.import --csv " + csv + " copy' 'SELECT COUNT(*) FROM copy'", out);
    sqlite["import" + size].count = std::atof(out.c_str());
  }
  if (peers && Capture("sqlite3 " + db +
                           " \"CREATE TABLE sale(region TEXT, amount INTEGER);"
                           " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                           " INSERT INTO sale SELECT 'Region ' || ((i % 20) + 10), i % 100 FROM n;\"",
                       out)) {
    const std::string report = (folder / "peer-report.txt").string();
    python["report"].ms = BestOf(3, "python3 -S " + Quote(script.string()) + " report " + db + " " + Quote(report), out);
    python["report"].count = std::atof(out.c_str());
    sqlite["report"].ms =
        BestOf(3, "sqlite3 -csv " + db + " 'SELECT region, SUM(amount) FROM sale GROUP BY region' > " +
                      Quote((folder / "sums.csv").string()), out);
  }
  fs::remove_all(folder);

  std::printf("%-13s %9s %10s %10s %9s %9s %9s\n", "work", "qzdeskrun", "python3", "sqlite3", "/python3", "/sqlite3",
              "records");
  std::printf("%-13s %9s %10s %10s\n", "", "ms", "ms", "ms");
  int status = 0;
  for (const char* name : {"export100000", "import100000", "export500000", "import500000", "report"}) {
    const IEBenchResult& q = qz[name];
    const auto p = python.find(name), s = sqlite.find(name);
    PrintRow(name, q, p == python.end() ? nullptr : &p->second, s == sqlite.end() ? nullptr : &s->second);
    const std::string work(name);
    if (work != "report" && q.count != std::atof(work.c_str() + 6)) status = 1;
  }
  return status;
}
