// Listing a journal of 1,000,000 operations as the maintenance tools show them (every operation
// made a display record) next to reading and checking its records alone, in the same run; both
// print operations per second ("ops_per_s").
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "maintenance/center/VParsedJournalOp.h"
#include "maintenance/tests/JournalFixtures.h"
#include "platform/storex/DBQzJournalReader.h"

using namespace nexa;

namespace {

constexpr sLONG8 kRecords = 10000;
constexpr sLONG8 kRowsPerRecord = 98;  // with its start and commit, 100 operations a record
constexpr sLONG8 kOperations = kRecords * (kRowsPerRecord + 2);

// Owns the temporary folder: its destructor removes it at exit, after the last benchmark.
struct BenchJournal {
  std::string folder;
  std::string file;
  BenchJournal() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzjournalbenchXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder = pattern;
    file = folder + "/bench.journal";
    if (journal_fixture::WriteJournal(file, std::vector<sLONG8>(size_t(kRecords), kRowsPerRecord)) != VE_OK) {
      std::filesystem::remove_all(folder);
      std::abort();
    }
  }
  ~BenchJournal() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

const std::string& JournalPath() {
  static const BenchJournal journal;
  return journal.file;
}

void ReadRecordsAlone(benchmark::State& state) {
  const std::string& path = JournalPath();
  for (auto _ : state) {
    std::vector<DBQzJournalRecord> records;
    if (DBQzReadJournalRecords(path, &records, nullptr, nullptr) != VE_OK || sLONG8(records.size()) != kRecords)
      state.SkipWithError("the journal did not read");
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["ops_per_s"] = benchmark::Counter(double(kOperations), benchmark::Counter::kIsIterationInvariantRate);
}

void ParseIntoDisplayRecords(benchmark::State& state) {
  const std::string& path = JournalPath();
  for (auto _ : state) {
    DBQzJournalReader reader;
    sLONG8 count = 0;
    if (reader.Open(path, &count) != VE_OK || count != kOperations) state.SkipWithError("the journal did not open");
    DBQzJournalOperation op;
    for (sLONG8 n = 1; n <= count; ++n) {
      reader.GetOperation(n, op);
      VRefPtr<VParsedJournalOp> parsed = MakeParsedJournalOp(op, nullptr);
      benchmark::DoNotOptimize(parsed.Get());
    }
  }
  state.counters["ops_per_s"] = benchmark::Counter(double(kOperations), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(ReadRecordsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ParseIntoDisplayRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
