// A method's SQL against raw SQLite doing the same work in the same run: a SELECT with a WHERE on
// an indexed field of a 100,000-record table, its 50,000 rows of two columns into two arrays of
// the process. The method's side is the whole command as a Begin SQL block runs it: the text
// parsed, the reference bound, the views, the query, the arrays filled. "vs_raw" is the method's
// time over the raw time (raw reads the rows into two vectors).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"
#include "sql/EmbeddedSQL.h"

using namespace nexa;

namespace {

constexpr int kRecords = 100000;
constexpr int kThreshold = 50;  // ages go from 0 to 99: half the records are above 49

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::u16string NameOf(int i) {
  std::u16string name = u"Person ";
  for (char c : std::to_string(i)) name += char16_t(c);
  return name;
}

int AgeOf(int i) { return (i * 7919) % 100; }

std::string Folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qzsqlbenchXXXXXX").string();
  return ::mkdtemp(pattern.data());
}

struct Raw {
  std::string folder = Folder();
  sqlite3* db = nullptr;

  Raw() {
    sqlite3_open((folder + "/raw.db").c_str(), &db);
    sqlite3_exec(db,
                 // The engine's connections' settings, so that both sides read from the same cache size.
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;"
                 "PRAGMA cache_size=-65536;"
                 "CREATE TABLE t1(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                 "CREATE INDEX ix1 ON t1(f2);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t1(st, f1, f2) VALUES(1, ?1, ?2)", -1, &stmt, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      std::u16string name = NameOf(i);
      sqlite3_bind_text16(stmt, 1, name.data(), int(name.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 2, AgeOf(i));
      sqlite3_step(stmt);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~Raw() {
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
  }

  size_t Select(int threshold) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT f1, f2 FROM t1 WHERE f2 >= ?1", -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, threshold);
    std::vector<std::u16string> names;
    std::vector<sLONG> ages;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      names.emplace_back(static_cast<const char16_t*>(sqlite3_column_text16(stmt, 0)),
                         size_t(sqlite3_column_bytes16(stmt, 0)) / 2);
      ages.push_back(sLONG(sqlite3_column_int64(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    return names.size() + ages.size();
  }
};

struct Process {
  std::string folder = Folder();
  VRefPtr<CDBQzBase> engine;
  VRefPtr<VDatabaseStartupParameters> parameters;
  VRefPtr<VQzDatabase_application_impl> database;
  std::unique_ptr<taskuser> record;
  VRefPtr<VSQLServer> server = VRefPtr<VSQLServer>::Adopt(new VSQLServer);

  Process() {
    VSQLServer::RegisterComponent(server.Get());
    VError err;
    engine = CDBQzManager::RetainManager()->CreateBase(folder + "/s.QZB", DBQzBaseOptions(), err);
    DBQzTableDefinition def;
    def.name = VString("Person");
    for (auto [name, kind] : {std::pair{"name", DB_STRING}, {"age", DB_LONG}}) {
      DBQzFieldDefinition f;
      f.name = VString(name);
      f.kind = kind;
      f.limitingLength = 80;
      def.fields.push_back(f);
    }
    VRefPtr<CDBQzTable> table;
    engine->CreateTable(def, nullptr, &table);
    DBQzIndexDefinition index;
    index.fields = {{1, 2}};
    engine->CreateIndex(index, nullptr);
    engine->CreateDataFile(folder + "/s.QZD");
    parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    database = VRefPtr<VQzDatabase_application_impl>::Adopt(
        new VQzDatabase_application_impl(parameters.Get(), false, false));
    database->SetEngineDatabase(engine.Get());
    VQzDatabase::SetCurrentDatabase(database.Get());
    database->Init_LanguageRuntime();
    record = std::make_unique<taskuser>(false, VString("bench"), 0, 0);
    record->SetProcessNumber(1);
    database->InitProcessLanguage(record.get());
    CDBQzBaseContext* bc = record->GetBaseContext()->GetEngineContext();
    bc->StartTransaction();
    for (int i = 0; i < kRecords; ++i) {
      VRefPtr<CDBQzRecord> r = table->NewRecord(bc, err);
      r->SetFieldValue(1, DBQzValue::String(VString(NameOf(i).c_str())));
      r->SetFieldValue(2, DBQzValue::Integer(AgeOf(i)));
      r->Save();
    }
    bc->ValidateTransaction();
    // The arrays and the bound variable, as a method declares them.
    Store("aNames", VT_ARRAY_UNITEXT);
    Store("aAges", VT_ARRAY_LONGINT);
    ValueCell min;
    min.type = VT_LONGINT;
    min.u.longint = kThreshold;
    Put("vMin", &min);
  }
  ~Process() {
    ReleaseProcessLanguage(record.get());
    record = nullptr;
    database = nullptr;
    VQzDatabase::SetCurrentDatabase(nullptr);
    VSQLServer::RegisterComponent(nullptr);
    engine->Close();
    std::filesystem::remove_all(folder);
  }

  void Put(const char* name, ValueCell* value) {
    std::string pascal = std::string(1, char(std::strlen(name))) + name;
    VDBLanguageContext::RouteSetVariableInfo(record->GetLanguageContext(), 1,
                                             reinterpret_cast<const uint8_t*>(pascal.data()), 0, value, 2, nullptr,
                                             nullptr);
  }
  void Store(const char* name, uint8_t type) {
    ValueCell array;
    NewArrayCell(&array, type, 0, 0);
    Put(name, &array);
  }
  sLONG Count(const char* name) {
    std::string pascal = std::string(1, char(std::strlen(name))) + name;
    ValueCell value;
    value.type = VT_UNDEFINED;
    VDBLanguageContext::RouteGetVariableInfo(record->GetLanguageContext(), 1,
                                             reinterpret_cast<const uint8_t*>(pascal.data()), 0, &value, nullptr,
                                             nullptr, nullptr);
    return GetArrayValueCount(&value);
  }

  size_t Select() {
    calcblock block(record->GetLanguageContext(), nullptr);
    ValueCell result;
    result.type = VT_UNDEFINED;
    CommandCall call;
    call.result = &result;
    call.block = &block;
    call.command = 947;
    RunEmbeddedSQL(call, VString("SELECT name, age FROM Person WHERE age >= :vMin INTO :aNames, :aAges"), false);
    return size_t(Count("aNames")) + size_t(Count("aAges"));
  }
};

void BM_SelectIntoArrays(benchmark::State& state) {
  Raw raw;
  Process process;
  double mine = 0, theirs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto start = Clock::now();
    const size_t expected = raw.Select(kThreshold);
    theirs += Seconds(Clock::now() - start);
    state.ResumeTiming();
    start = Clock::now();
    const size_t got = process.Select();
    mine += Seconds(Clock::now() - start);
    if (got != expected || got != size_t(kRecords)) state.SkipWithError("the method got other rows than SQLite");
  }
  state.counters["raw_s"] = theirs / double(state.iterations());
  state.counters["vs_raw"] = mine / theirs;
}

}  // namespace

BENCHMARK(BM_SelectIntoArrays)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
