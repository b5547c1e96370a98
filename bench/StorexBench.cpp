// The engine against raw SQLite doing the same work in the same run: 100,000 record inserts in
// one transaction, and 10,000 lookups through an index that each read the found record. Each
// runs at two page cache sizes (the argument, in KiB): SQLite's default and a large one. The
// engine's budget is set so that its context's connection has that cache, and the raw connection
// has the same ("cache_kb" shows the engine's share). The "vs_raw" counter is the engine's time
// over the raw time (the goal is at most 1.5), "cpu_vs_raw" the same in CPU time.
//
// The inserts run as pairs, one raw and one engine run back to back, the raw one first in every
// other pair: the machine's load changes from second to second, and a pair sees nearly the same
// load on both sides. Their counters are medians of the pairs' ratios ("raw_s" and "engine_s" the
// medians of the two sides' times, "cpu_min"/"cpu_max" the spread of the CPU ratios), so that one
// pair hit by a burst of load on one side moves neither figure.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"

using namespace nexa;

namespace {

constexpr int kRecords = 100000;
constexpr int kLookups = 10000;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzbenchXXXXXX").string();
    fPath = ::mkdtemp(pattern.data());
  }
  ~Scratch() { std::filesystem::remove_all(fPath); }
  std::string File(const char* name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

std::string NameOf(int i) { return "customer number " + std::to_string(i); }

// --- raw SQLite -----------------------------------------------------------------------------------

sqlite3* RawOpen(const std::string& path, sLONG8 cacheKB) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, ("PRAGMA cache_size=-" + std::to_string(cacheKB)).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "PRAGMA encoding='UTF-16le'; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE t1(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2, f3);"
               "CREATE INDEX ix1 ON t1(f1);",
               nullptr, nullptr, nullptr);
  return db;
}

void RawInsert(sqlite3* db) {
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t1(st, f1, f2, f3) VALUES(1, ?1, ?2, ?3)", -1, &stmt, nullptr);
  for (int i = 0; i < kRecords; ++i) {
    std::u16string name = VString(NameOf(i).c_str()).ToU16();
    sqlite3_bind_int64(stmt, 1, i);
    sqlite3_bind_text16(stmt, 2, name.data(), int(name.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 3, i * 0.5);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

sLONG8 RawLookups(sqlite3* db, const std::vector<int>& keys) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT rn, st, f1, f2, f3 FROM t1 WHERE f1 = ?1 ORDER BY rn", -1, &stmt, nullptr);
  sLONG8 total = 0;
  for (int key : keys) {
    sqlite3_bind_int64(stmt, 1, key);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      VString name(static_cast<const UniChar*>(sqlite3_column_text16(stmt, 3)), sqlite3_column_bytes16(stmt, 3) / 2);
      total += sqlite3_column_int64(stmt, 2) + name.GetLength();
    }
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  return total;
}

// --- the engine -----------------------------------------------------------------------------------

struct Engine {
  VRefPtr<CDBQzBase> base;
  VRefPtr<CDBQzContext> context;
  VRefPtr<CDBQzBaseContext> bc;
  VRefPtr<CDBQzTable> table;

  Engine(const Scratch& scratch, sLONG8 cacheKB) {
    VError err;
    CDBQzManager::RetainManager()->SetCacheSize(cacheKB * 1024);
    base = CDBQzManager::RetainManager()->CreateBase(scratch.File("b.QZB"), DBQzBaseOptions(), err);
    DBQzTableDefinition def;
    def.name = VString("Customer");
    for (auto [name, kind] : {std::pair{"id", DB_LONG}, {"name", DB_TEXT}, {"balance", DB_REAL}}) {
      DBQzFieldDefinition f;
      f.name = VString(name);
      f.kind = kind;
      def.fields.push_back(f);
    }
    base->CreateTable(def, nullptr, &table);
    DBQzIndexDefinition index;
    index.fields = {{1, 1}};
    base->CreateIndex(index, nullptr);
    base->CreateDataFile(scratch.File("b.QZD"));
    context = CDBQzManager::RetainManager()->NewContext();
    bc = context->RetainBaseContext(base.Get());
    bc->GetConnection(err);
  }

  double CacheKB() const { return double(base->GetCacheShare()) / 1024; }

  void Insert() {
    bc->StartTransaction();
    VError err;
    for (int i = 0; i < kRecords; ++i) {
      VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
      record->SetFieldValue(1, DBQzValue::Integer(i));
      record->SetFieldValue(2, DBQzValue::String(VString(NameOf(i).c_str())));
      record->SetFieldValue(3, DBQzValue::FromReal(i * 0.5));
      record->Save();
    }
    bc->ValidateTransaction();
  }

  sLONG8 Lookups(const std::vector<int>& keys) {
    VRefPtr<CDBQzField> id = table->RetainField(1);
    DBQzQueryOptions options;
    options.wantsFirstRecord = true;
    options.lockFirstRecord = false;
    sLONG8 total = 0;
    VError err;
    for (int key : keys) {
      VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
      query->AddCriterion(id.Get(), DB_Equal, DBQzValue::Integer(key));
      VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(*query, bc.Get(), options, err);
      if (result && result->firstRecord)
        total += result->firstRecord->GetFieldValue(1)->GetInteger() +
                 result->firstRecord->GetFieldValue(2)->GetString().GetLength();
    }
    return total;
  }
};

std::vector<int> LookupKeys() {
  std::mt19937 random(11);
  std::vector<int> keys(kLookups);
  for (int& k : keys) k = int(random() % kRecords);
  return keys;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_Insert100k(benchmark::State& state) {
  std::vector<double> rawWall, engineWall, wallRatio, cpuRatio;
  double cacheKB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TimeSum raw, engine;
    auto runRaw = [&] {
      Scratch scratch;
      sqlite3* db = RawOpen(scratch.File("raw.db"), state.range(0));
      {
        StTimed timed(raw);
        RawInsert(db);
      }
      sqlite3_close(db);
    };
    const bool rawFirst = rawWall.size() % 2 == 0;
    if (rawFirst) runRaw();
    {
      Scratch scratch;
      Engine e(scratch, state.range(0));
      cacheKB = e.CacheKB();
      state.ResumeTiming();
      {
        StTimed timed(engine);
        e.Insert();
      }
      state.PauseTiming();
      e.base->Close();
    }
    if (!rawFirst) runRaw();
    rawWall.push_back(raw.wall);
    engineWall.push_back(engine.wall);
    wallRatio.push_back(engine.wall / raw.wall);
    cpuRatio.push_back(engine.cpu / raw.cpu);
    state.ResumeTiming();
  }
  state.counters["cache_kb"] = cacheKB;
  state.counters["raw_s"] = Median(rawWall);
  state.counters["engine_s"] = Median(engineWall);
  state.counters["vs_raw"] = Median(wallRatio);
  state.counters["cpu_vs_raw"] = Median(cpuRatio);
  state.counters["cpu_min"] = *std::min_element(cpuRatio.begin(), cpuRatio.end());
  state.counters["cpu_max"] = *std::max_element(cpuRatio.begin(), cpuRatio.end());
}

void BM_IndexedLookups10k(benchmark::State& state) {
  Scratch rawScratch, engineScratch;
  sqlite3* db = RawOpen(rawScratch.File("raw.db"), state.range(0));
  RawInsert(db);
  Engine e(engineScratch, state.range(0));
  e.Insert();
  std::vector<int> keys = LookupKeys();
  TimeSum engine, raw;
  sLONG8 check = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sLONG8 expected;
    {
      StTimed timed(raw);
      expected = RawLookups(db, keys);
    }
    state.ResumeTiming();
    {
      StTimed timed(engine);
      check = e.Lookups(keys);
    }
    if (check != expected) state.SkipWithError("the engine found other records than SQLite");
  }
  benchmark::DoNotOptimize(check);
  sqlite3_close(db);
  state.counters["cache_kb"] = e.CacheKB();
  state.counters["raw_s"] = raw.wall / double(state.iterations());
  state.counters["vs_raw"] = engine.wall / raw.wall;
  state.counters["cpu_vs_raw"] = engine.cpu / raw.cpu;
}

}  // namespace

BENCHMARK(BM_Insert100k)->Arg(2048)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_IndexedLookups10k)->Arg(2048)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
