// Searches and sorts through a process's table context against raw SQLite statements doing the
// same work in the same run, over 100,000 records: a query on an indexed field (10,000 searches
// into the current selection, each loading the first record found, as a search does) and an
// order by a text field with an ICU collation that ignores case and accents. The raw side keeps
// its statement prepared and reads the first row's values, as a careful SQLite program would, with
// the page cache the table context's connection has ("cache_kb"). "vs_raw" is the table context's
// time over the raw time, "cpu_vs_raw" the same in CPU time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/base/taskuser.h"
#include "bench/BenchTimer.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;

namespace {

constexpr int kRecords = 100000;
constexpr int kSearches = 10000;


std::u16string NameOf(int i) {
  static const char16_t* stems[] = {u"\u00e9cole", u"Ecole", u"zebra", u"Z\u00e8bre", u"apple", u"\u00c4pfel"};
  std::u16string name = stems[(i * 7919) % 6];
  for (char c : std::to_string((i * 104729) % kRecords)) name += char16_t(c);
  return name;
}

std::string Folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qzquerybenchXXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// --- raw SQLite -----------------------------------------------------------------------------------

int CompareICU(void* collator, int la, const void* a, int lb, const void* b) {
  return ucol_strcoll(static_cast<UCollator*>(collator), static_cast<const UChar*>(a), la / 2,
                      static_cast<const UChar*>(b), lb / 2);
}

struct Raw {
  std::string folder = Folder();
  sqlite3* db = nullptr;
  UCollator* collator = nullptr;

  Raw() {
    sqlite3_open((folder + "/raw.db").c_str(), &db);
    UErrorCode status = U_ZERO_ERROR;
    collator = ucol_open("", &status);
    ucol_setStrength(collator, UCOL_PRIMARY);
    sqlite3_create_collation(db, "icu", SQLITE_UTF16LE, collator, CompareICU);
    sqlite3_exec(db,
                 "PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE t1(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                 "CREATE INDEX ix1 ON t1(f1);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t1(st, f1, f2) VALUES(1, ?1, ?2)", -1, &stmt, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      std::u16string name = NameOf(i);
      sqlite3_bind_int64(stmt, 1, i % (kRecords / 10));
      sqlite3_bind_text16(stmt, 2, name.data(), int(name.size() * 2), SQLITE_TRANSIENT);
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Raw() {
    sqlite3_close(db);
    ucol_close(collator);
    std::filesystem::remove_all(folder);
  }

  void SetCache(sLONG8 bytes) {
    sqlite3_exec(db, ("PRAGMA cache_size=-" + std::to_string(bytes / 1024)).c_str(), nullptr, nullptr, nullptr);
  }

  sLONG8 Collect(const char* sql, sLONG8 key) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (key >= 0) sqlite3_bind_int64(stmt, 1, key);
    std::vector<sLONG> records;
    while (sqlite3_step(stmt) == SQLITE_ROW) records.push_back(sLONG(sqlite3_column_int64(stmt, 0)));
    sqlite3_finalize(stmt);
    return sLONG8(records.size()) + (records.empty() ? 0 : records.front());
  }

  // The records of one key into a selection, with the first one's values read.
  sLONG8 Search(sqlite3_stmt* stmt, sLONG8 key, std::vector<sLONG>& records) {
    sqlite3_bind_int64(stmt, 1, key);
    records.clear();
    sLONG8 first = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (records.empty())
        first = sqlite3_column_int64(stmt, 1) + sqlite3_column_int64(stmt, 2) + sqlite3_column_bytes16(stmt, 3);
      records.push_back(sLONG(sqlite3_column_int64(stmt, 0)));
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(first);
    return sLONG8(records.size()) + (records.empty() ? 0 : records.front());
  }
};

// --- a process's table context --------------------------------------------------------------------

struct Process {
  std::string folder = Folder();
  VRefPtr<CDBQzBase> engine;
  VRefPtr<VDatabaseStartupParameters> parameters;
  VRefPtr<VQzDatabase_application_impl> database;
  std::unique_ptr<taskuser> record;
  VDBTableContext_dbqz_Table* table = nullptr;

  Process() {
    VError err;
    engine = CDBQzManager::RetainManager()->CreateBase(folder + "/q.QZB", DBQzBaseOptions(), err);
    DBQzTableDefinition def;
    def.name = VString("Customer");
    for (auto [name, kind] : {std::pair{"id", DB_LONG}, {"name", DB_STRING}}) {
      DBQzFieldDefinition f;
      f.name = VString(name);
      f.kind = kind;
      f.limitingLength = 80;
      def.fields.push_back(f);
    }
    VRefPtr<CDBQzTable> engineTable;
    engine->CreateTable(def, nullptr, &engineTable);
    DBQzIndexDefinition index;
    index.fields = {{1, 1}};
    engine->CreateIndex(index, nullptr);
    engine->CreateDataFile(folder + "/q.QZD");
    parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    database = VRefPtr<VQzDatabase_application_impl>::Adopt(
        new VQzDatabase_application_impl(parameters.Get(), false, false));
    database->SetEngineDatabase(engine.Get());
    VQzDatabase::SetCurrentDatabase(database.Get());
    database->Init_LanguageRuntime();
    record = std::make_unique<taskuser>(false, VString("bench"), 0, 0);
    record->SetProcessNumber(1);
    database->InitProcessLanguage(record.get());
    table = dynamic_cast<VDBTableContext_dbqz_Table*>(record->GetBaseContext()->GetTableContextByNumber(1, true));
    CDBQzBaseContext* bc = record->GetBaseContext()->GetEngineContext();
    bc->StartTransaction();
    for (int i = 0; i < kRecords; ++i) {
      VRefPtr<CDBQzRecord> r = engineTable->NewRecord(bc, err);
      r->SetFieldValue(1, DBQzValue::Integer(i % (kRecords / 10)));
      r->SetFieldValue(2, DBQzValue::String(VString(NameOf(i).c_str())));
      r->Save();
    }
    bc->ValidateTransaction();
  }
  ~Process() {
    table = nullptr;
    ReleaseProcessLanguage(record.get());
    record = nullptr;
    database = nullptr;
    VQzDatabase::SetCurrentDatabase(nullptr);
    engine->Close();
    std::filesystem::remove_all(folder);
  }

  sLONG8 CacheShare() const { return engine->GetCacheShare(); }

  sLONG8 Search(sLONG key) {
    VQueryLines lines;
    lines.AddLine(GetTableProxy(1), 1, 1, 0, DBQzValue::Integer(key));
    VQuerySettings settings;
    table->QueryByFormula(record->GetLanguageContext(), &lines, &settings);
    CDBQzSelection* s = table->GetCurrentSelection();
    return s ? sLONG8(s->Count()) + (s->Count() ? s->GetRecordAt(1) : 0) : 0;
  }
};

std::vector<sLONG> Keys() {
  std::mt19937 random(5);
  std::vector<sLONG> keys(kSearches);
  for (sLONG& k : keys) k = sLONG(random() % (kRecords / 10));
  return keys;
}

void BM_IndexedQuery(benchmark::State& state) {
  Raw raw;
  Process process;
  sLONG8 cache = process.CacheShare();
  raw.SetCache(cache);
  std::vector<sLONG> keys = Keys();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(raw.db, "SELECT rn, st, f1, f2 FROM t1 WHERE f1 = ?1 ORDER BY rn", -1, &stmt, nullptr);
  std::vector<sLONG> records;
  TimeSum mine, theirs;
  for (auto _ : state) {
    state.PauseTiming();
    sLONG8 expected = 0;
    {
      StTimed timed(theirs);
      for (sLONG key : keys) expected += raw.Search(stmt, key, records);
    }
    state.ResumeTiming();
    sLONG8 got = 0;
    {
      StTimed timed(mine);
      for (sLONG key : keys) got += process.Search(key);
    }
    if (got != expected) state.SkipWithError("the table context found other records than SQLite");
  }
  sqlite3_finalize(stmt);
  state.counters["cache_kb"] = double(cache) / 1024;
  state.counters["raw_s"] = theirs.wall / double(state.iterations());
  state.counters["vs_raw"] = mine.wall / theirs.wall;
  state.counters["cpu_vs_raw"] = mine.cpu / theirs.cpu;
}

void BM_OrderByText(benchmark::State& state) {
  Raw raw;
  Process process;
  raw.SetCache(process.CacheShare());
  VSortLines lines;
  lines.AddField(GetTableProxy(1), 2, 1, 0);
  TimeSum mine, theirs;
  for (auto _ : state) {
    state.PauseTiming();
    {
      StTimed timed(theirs);
      benchmark::DoNotOptimize(raw.Collect("SELECT rn FROM t1 ORDER BY f2 COLLATE icu, rn", -1));
    }
    process.table->SelectAllRecords(0);
    state.ResumeTiming();
    {
      StTimed timed(mine);
      if (!process.table->OrderSelection(&lines)) state.SkipWithError("the order failed");
    }
  }
  state.counters["raw_s"] = theirs.wall / double(state.iterations());
  state.counters["vs_raw"] = mine.wall / theirs.wall;
  state.counters["cpu_vs_raw"] = mine.cpu / theirs.cpu;
}

}  // namespace

BENCHMARK(BM_IndexedQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OrderByText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
