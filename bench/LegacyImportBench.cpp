// Importing 100,000 records of a legacy data file (in the other byte order, with a text and a
// subrecord each) next to inserting the same records through the engine in the same run; the
// "vs_engine" counter is the import's time over the plain inserts'.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchTimer.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "maintenance/legacydata/tests/LegacyDataBuilder.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSubtableValue.h"
#include "platform/storex/CDBQzTable.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;

struct BenchFolder {
  fs::path path;
  fs::path legacy;
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "qzlegacybenchXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    legacytest::File spec;
    spec.little = false;
    legacytest::Table table;
    for (int i = 0; i < kRecords; ++i) {
      legacytest::Record r;
      r.body.fields = {legacytest::Long(i), legacytest::Alpha("name " + std::to_string(i % 977)),
                       legacytest::Date(1, 1 + i % 12, 2000), legacytest::Text("note " + std::to_string(i)),
                       legacytest::Subtable()};
      legacytest::Body line;
      line.fields = {legacytest::Integer(int16_t(i % 100))};
      r.body.lists = {{line}};
      table.slots.push_back(r);
    }
    spec.tables = {table, legacytest::Table()};
    legacy = legacytest::Write(spec, path / "legacy");
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

VRefPtr<CDBQzBase> NewBase(const std::string& name) {
  VError err = VE_OK;
  const std::string structure = (Folder().path / (name + ".QZB")).string();
  fs::remove(structure);
  fs::remove(structure.substr(0, structure.size() - 4) + ".QZD");
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(structure, DBQzBaseOptions(), err);
  DBQzTableDefinition orders;
  orders.name = VString("Orders");
  auto field = [](const char* name, DBQzFieldKind kind, sLONG length = 0) {
    DBQzFieldDefinition f;
    f.name = VString(name);
    f.kind = kind;
    f.limitingLength = length;
    return f;
  };
  DBQzFieldDefinition lines = field("Lines", DB_SUBTABLE);
  lines.subtableTable = 2;
  orders.fields = {field("id", DB_LONG), field("name", DB_STRING, 40), field("when", DB_TIME), field("note", DB_TEXT), lines};
  DBQzTableDefinition lineTable;
  lineTable.name = VString("Orders_Lines");
  lineTable.fields = {field("qty", DB_WORD), field("id_added_by_converter", DB_SUBTABLE_KEY)};
  if (!base || base->CreateTable(orders, nullptr) != VE_OK || base->CreateTable(lineTable, nullptr) != VE_OK ||
      base->CreateDataFile(structure.substr(0, structure.size() - 4) + ".QZD") != VE_OK)
    std::abort();
  return base;
}

TimeSum gImport, gEngine;

void BM_ImportLegacyRecords(benchmark::State& state) {
  Folder();
  if (LoadByteSwapTemplates() != 0) LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt");
  for (auto _ : state) {
    state.PauseTiming();
    VRefPtr<CDBQzBase> base = NewBase("import");
    state.ResumeTiming();
    LegacyImportResult result;
    {
      StTimed timed(gImport);
      ImportLegacyDataFilesInto(base.Get(), VFilePath(VString(base->GetStructurePath().c_str())),
                                {VFilePath(VString(Folder().legacy.string().c_str()))}, true, VFilePath(), &result);
    }
    if (result.records != kRecords) state.SkipWithError("the import missed records");
    base->Close();
  }
  state.counters["records_per_s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_InsertThroughEngine(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    VRefPtr<CDBQzBase> base = NewBase("engine");
    VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    state.ResumeTiming();
    {
      StTimed timed(gEngine);
      context->StartTransaction();
      for (int i = 0; i < kRecords; ++i) {
        VError err = VE_OK;
        VRefPtr<CDBQzRecord> record = table->NewRecord(context.Get(), err);
        record->SetFieldValue(1, DBQzValue::Integer(i));
        record->SetFieldValue(2, DBQzValue::String(VString(("name " + std::to_string(i % 977)).c_str())));
        record->SetFieldValue(3, DBQzValue::Date(DBQzDate{2000, sWORD(1 + i % 12), 1, 0}));
        record->SetFieldValue(4, DBQzValue::String(VString(("note " + std::to_string(i)).c_str())));
        std::unique_ptr<CDBQzSubtableValue> lines(CDBQzSubtableValue::New(record.Get(), 5, err));
        VRefPtr<CDBQzRecord> line = lines->AddNew(err);
        line->SetFieldValue(1, DBQzValue::Integer(i % 100));
        record->Save();
        lines->Save(record->GetRecordNumber());
        if ((i + 1) % kLegacyFlushPeriod == 0) {
          context->ValidateTransaction();
          base->Flush();
          context->StartTransaction();
        }
      }
      context->ValidateTransaction();
      base->Flush();
    }
    base->Close();
  }
  state.counters["records_per_s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
  if (gEngine.cpu > 0) state.counters["vs_engine"] = gImport.cpu / gEngine.cpu;
  std::printf("legacy import / engine inserts: %.2f (cpu), %.2f (wall)\n", gEngine.cpu > 0 ? gImport.cpu / gEngine.cpu : 0,
              gEngine.wall > 0 ? gImport.wall / gEngine.wall : 0);
}

}  // namespace

BENCHMARK(BM_ImportLegacyRecords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InsertThroughEngine)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
