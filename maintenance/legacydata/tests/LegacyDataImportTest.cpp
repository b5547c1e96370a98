#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/VSwapMgr.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyDataImport.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "maintenance/legacydata/LegacyQzDataMultiLangConverter.h"
#include "maintenance/legacydata/LegacyQzRecord.h"
#include "maintenance/legacydata/VImportLog.h"
#include "maintenance/legacydata/tests/LegacyDataBuilder.h"
#include "maintenance/legacydata/tests/LegacyDataTestPaths.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSubtableValue.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace fs = std::filesystem;
using namespace legacytest;
using namespace nexa;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Bytes Real(double v) {
  Bytes b(kExtended80Size);
  DoubleToExtended80(v, b.data());
  return b;
}

class LegacyImport : public ::testing::Test {
 protected:
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller install{&responder};
  storex_test::TempDir dir;
  VRefPtr<VQzLocalizationManager> texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  VRefPtr<CDBQzBase> base;
  fs::path structure;

  void SetUp() override {
    ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
    texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    MakeBase("App");
  }
  void MakeBase(const std::string& name) {
    if (base) base->Close();
    structure = dir.File(name + ".QZB");
    base = storex_test::CreateBase(structure.string());
    ASSERT_TRUE(base);
    DBQzFieldDefinition lines = storex_test::Field("Lines", DB_SUBTABLE);
    lines.subtableTable = 2;
    ASSERT_EQ(base->CreateTable(storex_test::Table("Orders", {storex_test::Field("id", DB_LONG),
                                                              storex_test::Field("name", DB_STRING, 20),
                                                              storex_test::Field("when", DB_TIME),
                                                              storex_test::Field("paid", DB_BOOLEAN),
                                                              storex_test::Field("note", DB_TEXT),
                                                              storex_test::Field("amount", DB_REAL), lines}),
                                nullptr),
              VE_OK);
    ASSERT_EQ(base->CreateTable(storex_test::Table("Orders_Lines", {storex_test::Field("qty", DB_WORD),
                                                                    storex_test::Field("label", DB_STRING, 10),
                                                                    storex_test::Field("id_added_by_converter",
                                                                                       DB_SUBTABLE_KEY)}),
                                nullptr),
              VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File(name + ".QZD")), VE_OK);
  }
  void TearDown() override {
    if (base) base->Close();
    VQzLocalizationManager::SetApplicationManager(nullptr);
  }

  static Record Order(int id, int lines) {
    Record r;
    r.body.fields = {Long(id), Alpha("order " + std::to_string(id)), Date(3, 4, 2001), Bool(id % 2),
                     Text("note of " + std::to_string(id)), Real80(Real(id * 1.5)), Subtable()};
    std::vector<Body> list;
    for (int l = 1; l <= lines; ++l) {
      Body line;
      line.fields = {Integer(int16_t(l * 10)), Alpha("line" + std::to_string(l))};
      list.push_back(line);
    }
    r.body.lists = {list};
    return r;
  }

  // Orders whose notes take 2,000 characters each.
  static File LongNoteOrders(int count) {
    File spec;
    Table orders;
    for (int i = 1; i <= count; ++i) {
      Record order = Order(i, 1);
      order.body.fields[4] = Text(std::string(2000, char('a' + i % 26)));
      orders.slots.push_back(order);
    }
    spec.tables = {orders, Table()};
    return spec;
  }

  VError Import(const File& spec, LegacyImportResult* result = nullptr) {
    const fs::path main = Write(spec, fs::path(dir.Path()) / "legacy");
    std::vector<VFilePath> files = {PathOf(main)};
    for (int k = 2; k <= spec.segments; ++k) files.push_back(PathOf(main.parent_path() / SegmentName("Data.dat", k)));
    return ImportLegacyDataFilesInto(base.Get(), PathOf(structure), files, true, PathOf(main.parent_path()), result);
  }
  std::string Log() const { return ReadText(fs::path(dir.Path()) / "Logs" / "DataConversion_Log.log"); }

  sLONG8 Count(sLONG table) {
    VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base.Get());
    return base->RetainTable(table)->CountRecords(context.Get());
  }
};

// Bytes past the last of a file's data, which no record refers to, are said the same way in the
// main file as in a segment file: the records are all converted, and what was not is named.
TEST_F(LegacyImport, BytesPastTheDataAreSaidInTheMainFileAsInASegment) {
  const struct Case {
    const char* padded;  // the file padded, none when null
    const char* said;
  } cases[] = {{nullptr, nullptr},
               {"Data.dat", "Note: The data file "},
               {"Data.dat_2.seg", "Note: The segment file "}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padded ? c.padded : "none");
    MakeBase("padded" + std::to_string(++n));
    File spec;
    spec.segments = 2;
    Table orders;
    for (int i = 1; i <= 6; ++i) orders.slots.push_back(Order(i, 1));
    spec.tables = {orders, Table()};
    const fs::path folder = fs::path(dir.Path()) / ("legacy" + std::to_string(n));
    const fs::path main = Write(spec, folder);
    if (c.padded) std::ofstream(folder / c.padded, std::ios::binary | std::ios::app) << std::string(5000, '\xA5');
    fs::remove(fs::path(dir.Path()) / "Logs" / "DataConversion_Log.log");
    LegacyImportResult result;
    ASSERT_EQ(ImportLegacyDataFilesInto(base.Get(), PathOf(structure),
                                        {PathOf(main), PathOf(folder / SegmentName("Data.dat", 2))}, true,
                                        PathOf(folder), &result),
              VE_OK);
    EXPECT_EQ(Count(1), 6);
    const std::string log = Log();
    if (!c.said) {
      EXPECT_EQ(log.find("Note:"), std::string::npos) << log;
      continue;
    }
    const std::string line = std::string(c.said) + (folder / c.padded).string() + " holds 5000 bytes after the last of its data";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

// Records the data file cannot take (no file may grow: a full volume to the engine) fail the run
// and its log, where the batch that could not be committed went unsaid and the run ended well.
TEST_F(LegacyImport, RecordsThatCannotBeCommittedFailTheRun) {
  const File spec = LongNoteOrders(300);
  const fs::path main = Write(spec, fs::path(dir.Path()) / "legacy");
  LegacyImportResult result;
  {
    storex_test::StFileSizeLimit limit{rlim_t(128 * 1024)};
    ASSERT_TRUE(limit.IsApplied());
    ImportLegacyDataFilesInto(base.Get(), PathOf(structure), {PathOf(main)}, true, PathOf(main.parent_path()), &result);
  }
  EXPECT_NE(result.error, VE_OK);
  EXPECT_TRUE(result.logHasErrors);
  EXPECT_NE(Log().find("Error"), std::string::npos) << Log();
  EXPECT_LT(Count(1), 300);
}

// A new data file whose volume fills up: the log says the disk is full, which volume it is with
// its room, and which file could not take the records.
TEST_F(LegacyImport, AFullVolumeIsNamedInTheLog) {
  const fs::path small = fs::path(dir.Path()) / "Small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "no file system can be mounted here";
  struct StUnmount {
    fs::path folder;
    ~StUnmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{small};
  const std::string data = (small / "App.QZD").string();
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  ASSERT_EQ(base->CreateDataFile(data), VE_OK);
  const File spec = LongNoteOrders(1000);
  LegacyImportResult result;
  Import(spec, &result);
  EXPECT_EQ(result.error, LegacyDataError(kLegacyDiskFull));
  const std::string log = Log();
  EXPECT_NE(log.find("the disk is full; the volume of " + small.string() + " is full ("), std::string::npos) << log;
  EXPECT_NE(log.find(" bytes free): the records cannot be written into " + data), std::string::npos) << log;
  // No line of the full volume without them.
  EXPECT_EQ(log.find("the disk is full\r"), std::string::npos) << log;
}

TEST_F(LegacyImport, RecordsAndSubrecordsReachTheEngineInBothOrders) {
  for (bool little : {true, false}) {
    MakeBase(little ? "little" : "big");
    File spec;
    spec.little = little;
    spec.segments = 2;
    Table orders;
    orders.lastSequence = 41;
    for (int i = 1; i <= 9; ++i) orders.slots.push_back(i == 5 ? std::optional<Record>() : Order(i, i % 4));
    spec.tables = {orders, Table()};
    LegacyImportResult result;
    ASSERT_EQ(Import(spec, &result), VE_OK) << little;
    EXPECT_EQ(result.records, 8);
    EXPECT_EQ(Count(1), 8);
    EXPECT_EQ(Count(2), 1 + 2 + 3 + 0 + 2 + 3 + 0 + 1);  // orders 1..9 but 5, i % 4 lines each
    EXPECT_FALSE(result.logHasErrors) << Log();
    // The log holds the step lines only, and nobody is shown it.
    EXPECT_EQ(Log().find("Error"), std::string::npos);
    EXPECT_TRUE(responder.GetRequests().empty());
    EXPECT_NE(Log().find("Step: Orders\r\n"), std::string::npos);
    EXPECT_EQ(base->RetainTable(1)->PeekNextSequenceNumber(), 42);

    VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base.Get());
    VError err = VE_OK;
    VRefPtr<CDBQzSelection> all = base->RetainTable(1)->SelectAllRecords(context.Get(), err);
    VRefPtr<CDBQzRecord> third = base->RetainTable(1)->LoadRecord(3, false, context.Get(), err);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->GetFieldValue(1)->GetInteger(), 3);
    EXPECT_EQ(third->GetFieldValue(2)->GetString().ToUTF8(), "order 3");
    EXPECT_EQ(third->GetFieldValue(3)->GetDate(), (DBQzDate{2001, 4, 3, 0}));
    EXPECT_TRUE(third->GetFieldValue(4)->GetBoolean());
    EXPECT_EQ(third->GetFieldValue(5)->GetString().ToUTF8(), "note of 3");
    EXPECT_DOUBLE_EQ(third->GetFieldValue(6)->GetReal(), 4.5);
    std::unique_ptr<CDBQzSubtableValue> lines(CDBQzSubtableValue::New(third.Get(), 7, err));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->CountAll(), 3);
    VRefPtr<CDBQzRecord> second = lines->GetSubrecord(2, err);
    EXPECT_EQ(second->GetFieldValue(1)->GetInteger(), 20);
    EXPECT_EQ(second->GetFieldValue(2)->GetString().ToUTF8(), "line2");
  }
}

TEST_F(LegacyImport, RecordErrorsOfOneCodeAreLoggedAsRuns) {
  File spec;
  Table orders;
  for (int i = 1; i <= 12; ++i) {
    Record r = Order(i, 0);
    if (i == 3 || i == 4 || i == 5 || i == 9) r.badChecksum = true;
    orders.slots.push_back(r);
  }
  Table whole;
  for (int i = 1; i <= 100; ++i) {
    Record r = Order(i, 0);
    r.tableOverride = 7;
    whole.slots.push_back(r);
  }
  spec.tables = {orders, whole};
  LegacyImportResult result;
  ASSERT_EQ(Import(spec, &result), VE_OK);
  const std::string log = Log();
  const size_t heading = log.find("===================================\r\nTable : Orders\r\n");
  const size_t range = log.find("Error 1005 (damaged record (checksum)) on records 3 to 5 of table Orders\r\n");
  const size_t single = log.find("Error 1005 (damaged record (checksum)) on record 9 of table Orders\r\n");
  ASSERT_NE(heading, std::string::npos) << log;
  ASSERT_NE(range, std::string::npos) << log;
  ASSERT_NE(single, std::string::npos) << log;
  EXPECT_LT(heading, range);
  EXPECT_LT(range, single);
  // Every record of the second table names another table: one line for them all.
  EXPECT_NE(log.find("Error 1004 (damaged record header) on every record of table Orders_Lines\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("on record 1 of table Orders_Lines"), std::string::npos);
  EXPECT_EQ(Count(1), 8);
  EXPECT_TRUE(result.logHasErrors);
  // The log with its errors is shown.
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "FDDetails");
  EXPECT_NE(responder.GetRequests()[0].Text("vDetails").ToUTF8().find("on records 3 to 5 of table Orders"), std::string::npos);
}

// A progress indicator whose user asks to stop at one record of the slots' session.
class StoppingProgress : public VProgressIndicator {
 public:
  explicit StoppingProgress(sLONG8 at) : fAt(at) {}
  std::vector<sLONG8> maxima;

 protected:
  void DoBeginSession() override { maxima.push_back(GetMaximum()); }
  bool DoProgress() override { return CountSessions() < 2 || GetValue() < fAt; }

 private:
  sLONG8 fAt;
};

TEST_F(LegacyImport, TheUsersStopEndsTheTableAtThatRecord) {
  File spec;
  Table orders;
  for (int i = 1; i <= 12; ++i) orders.slots.push_back(Order(i, 1));
  spec.tables = {orders, Table()};
  const fs::path main = Write(spec, fs::path(dir.Path()) / "legacy");
  StoppingProgress progress(5);
  LegacyImportResult result;
  ImportLegacyDataFilesInto(base.Get(), PathOf(structure), {PathOf(main)}, true, PathOf(main.parent_path()), &result,
                            &progress);
  EXPECT_EQ(Count(1), 4);
  EXPECT_NE(Log().find("Error 1019"), std::string::npos) << Log();
  EXPECT_NE(Log().find("record 5 of table Orders"), std::string::npos) << Log();
  // The tables, the slots of each, then the final flush of unknown length.
  ASSERT_GE(progress.maxima.size(), 3u);
  EXPECT_EQ(progress.maxima.front(), 2);
  EXPECT_EQ(progress.maxima[1], 12);
  EXPECT_EQ(progress.maxima.back(), 0);
  EXPECT_EQ(progress.CountSessions(), 0);
}

// Field errors name the field, a subrecord's field with the subtable field it belongs to: a line
// holding a subtable of its own, and more fields than the lines' table takes.
TEST_F(LegacyImport, FieldErrorsNameTheFieldAndItsSubtableField) {
  File spec;
  Table orders;
  Record order = Order(1, 0);
  Body line;
  line.fields = {Integer(10), Alpha("line1"), Subtable()};
  line.lists = {{}};
  order.body.lists = {{line}};
  orders.slots.push_back(order);
  spec.tables = {orders, Table()};
  Import(spec);
  const std::string log = Log();
  EXPECT_NE(log.find("Error 1012 (" + ImportErrorMessage(1012).ToUTF8() + ") in subrecord 1 of field id_added_by_converter of Lines of record 1\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Error 1023 (" + ImportErrorMessage(1023).ToUTF8() + ") in subrecord 1 of field Lines of record 1\r\n"), std::string::npos)
      << log;
}

TEST_F(LegacyImport, AFieldErrorWritesThePendingRunFirst) {
  VImportLog log;
  log.Open(PathOf(fs::path(dir.Path()) / "runs.log"));
  log.SetTableStatus(std::make_unique<VImportTableStatus>(1, 20, VString("Orders")));
  log.LogRecordError(1005, 3);
  log.LogRecordError(1005, 4);
  log.LogFieldError(1012, 2, 6, 7);
  log.LogRecordError(1005, 8);
  log.SetTableStatus(nullptr);
  log.Close();
  const std::string text = ReadText(fs::path(dir.Path()) / "runs.log");
  const size_t run = text.find("on records 3 to 4 of table Orders"), field = text.find("Error 1012"),
               last = text.find("on record 8 of table Orders");
  ASSERT_NE(run, std::string::npos) << text;
  ASSERT_NE(field, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(run, field);
  EXPECT_LT(field, last);
  EXPECT_NE(text.find("in subrecord 2 of field 7 of record 6"), std::string::npos) << text;
}

TEST_F(LegacyImport, MoreLegacyTablesThanTheStructureHasLogs1001Once) {
  File spec;
  for (int t = 0; t < 4; ++t) {
    Table table;
    table.slots.push_back(Order(t, 0));
    spec.tables.push_back(table);
  }
  ASSERT_EQ(Import(spec), VE_OK);
  const std::string log = Log();
  const size_t first = log.find("Error 1001");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Error 1001", first + 1), std::string::npos);
  EXPECT_EQ(Count(1), 1);
}

// A table whose address table cannot be read fails the run, even when the table after it
// imports well.
TEST_F(LegacyImport, AFailedTableFailsTheRunWhateverTheTablesAfterIt) {
  File spec;
  Table damaged;
  damaged.slots.push_back(Order(1, 0));
  damaged.firstLevelOverride = 1 << 20;
  Table fine;
  spec.tables = {damaged, fine};
  const fs::path main = Write(spec, fs::path(dir.Path()) / "legacy");
  LegacyQzData data({PathOf(main)}, PathOf(main.parent_path()));
  ASSERT_EQ(data.OpenHeader(), VE_OK);
  ASSERT_EQ(data.OpenContents(false), VE_OK);
  EXPECT_NE(ImportLegacyData(data, base.Get(), PathOf(structure), nullptr, nullptr), VE_OK);
  data.Release();
  EXPECT_EQ(Count(1), 0);
}

TEST_F(LegacyImport, ARefusedFileImportsNothing) {
  File spec;
  spec.version = 4;
  spec.tables = {Table()};
  EXPECT_EQ(Import(spec), LegacyDataError(kLegacyBadVersion));
  spec.version = 3;
  spec.segments = 3;
  spec.missingSegments = {2};
  // Given as a list, a missing segment is missing: nothing asks for it here.
  EXPECT_EQ(Import(spec), LegacyDataError(kLegacyMissingSegment));
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Logs" / "DataConversion_Log.log"));
}

TEST(LegacyBulkCache, AQuarterOfTheMemoryAbove256MB) {
  struct Case {
    sLONG8 memory, cache, threshold;
  } cases[] = {
      {512ll << 20, 64ll << 20, 3355443},
      {256ll << 20, 0, 0},
      {300ll << 20, 0, 0},                        // 11 MB would be too little
      {16ll << 30, 469762047, 10485760},          // the memory counts up to 2 GB
  };
  for (const Case& c : cases) {
    const LegacyBulkCacheSettings s = ComputeBulkCacheSize(c.memory);
    EXPECT_EQ(s.cacheSize, c.cache) << c.memory;
    EXPECT_EQ(s.flushThreshold, c.threshold) << c.memory;
  }
}

TEST(LegacyRecordValues, StoredValuesReadAsOtherTypes) {
  Body body;
  body.fields = {Alpha(std::string(90, 'a')), Long(40000), Long(-32767), Real80(Real(2.5)), Bool(5),
                 Time(0), Int64(0x100000005ll), Text("12")};
  Out out{true, {}};
  WriteBody(out, body);
  // The fixed area holds the alpha's 90 bytes whole.
  LegacyQzRecord record(1, 1, nullptr, false, 0);
  sLONG position = 0;
  ASSERT_EQ(record.Decode(out.bytes.data(), sLONG(out.bytes.size()), position, nullptr), VE_OK);
  EXPECT_EQ(position, sLONG(out.bytes.size()));
  struct Case {
    sLONG type, field;
    sLONG8 number;
  } numbers[] = {
      {kLegacyInteger, 2, 0}, {kLegacyInteger, 3, -32767}, {kLegacyLong, 4, 3}, {kLegacyLong8, 4, 2},
      {kLegacyBoolean, 5, 1}, {kLegacyBoolean, 6, 0},      {kLegacyLong, 7, 5}, {kLegacyLong, 8, 12},
  };
  for (const Case& c : numbers) {
    LegacyQzValue value;
    record.GetFieldValue(c.type, c.field, value);
    EXPECT_EQ(value.number, c.number) << c.type << " from field " << c.field;
  }
  LegacyQzValue alpha;
  record.GetFieldValue(kLegacyAlpha, 1, alpha);
  EXPECT_EQ(alpha.text, std::string(80, 'a'));
  LegacyQzValue text;
  record.GetFieldValue(kLegacyText, 2, text);
  EXPECT_EQ(text.text, "40000");
  // Read as text, the field has become a text field of the record.
  EXPECT_EQ(record.GetMemoryRecord()->fields[1].type, kLegacyText);
  EXPECT_TRUE(record.GetMemoryRecord()->modified);
}

TEST(LegacyRecordValues, DamagedBodiesAreRefusedWithTheirCodes) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    VError result;
  } cases[] = {
      {"fixed area past the end", [](Bytes& b) { b[2] = 0x7F; }, LegacyDataError(kLegacyPastEnd)},
      {"512 fields", [](Bytes& b) { b[4] = 0; b[5] = 2; }, LegacyDataError(kLegacyRecordFieldCount)},
      {"a picture's bytes past the end", [](Bytes& b) { b[b.size() - 14] = 0x40; }, LegacyDataError(kLegacyPastEnd)},
      {"a record of 4 bytes", [](Bytes& b) { b.resize(4); }, VE_OK},
      {"a byte", [](Bytes& b) { b.resize(1); }, LegacyDataError(kLegacyPastEnd)},
  };
  for (const Case& c : cases) {
    Body body;
    body.fields = {Long(1), Picture(Bytes{0, 12, 0, 0, 0, 0, 0, 1, 0, 1, 7, 7})};
    Out out{true, {}};
    WriteBody(out, body);
    c.damage(out.bytes);
    LegacyQzRecord record(1, 1, nullptr, false, 0);
    sLONG position = 0;
    EXPECT_EQ(record.Decode(out.bytes.data(), sLONG(out.bytes.size()), position, nullptr), c.result) << c.name;
  }
}

TEST(LegacyRecordValues, SubtablesInsideSubrecordsAreReadPast) {
  Body inner;
  inner.fields = {Integer(9)};
  Body sub;
  sub.fields = {Integer(1), Subtable()};
  sub.lists = {{inner, inner}};
  Body body;
  body.fields = {Long(5), Subtable(), Text("after")};
  body.lists = {{sub, sub, sub}};
  Out out{true, {}};
  WriteBody(out, body);
  LegacyQzRecord record(1, 1, nullptr, false, 0);
  sLONG position = 0;
  ASSERT_EQ(record.Decode(out.bytes.data(), sLONG(out.bytes.size()), position, nullptr), VE_OK);
  const LegacyQzMemoryRecord* decoded = record.GetMemoryRecord();
  ASSERT_EQ(decoded->fields[1].subrecords.size(), 3u);
  EXPECT_TRUE(decoded->fields[1].subrecords[0]->GetMemoryRecord()->fields[1].subrecords.empty());
  LegacyQzValue text;
  record.GetFieldValue(kLegacyText, 3, text);
  EXPECT_EQ(text.text, "after");
}

TEST(LegacyCharsets, MultilangLinesChooseAFieldsCharacterSet) {
  LegacyQzDataMultiLangConverter table{VFilePath()};
  table.ReadTable("12;3;1049\r\n12;3;1033\n300;1;1049\r12;4;7;1032\n 5 ; 2 ; 1036 \nbad;line\n");
  EXPECT_EQ(table.CountEntries(), 3);
  table.SelectTable(12);
  EXPECT_EQ(table.GetConverter(3), VTC_MAC_CYRILLIC);
  EXPECT_TRUE(table.HasFieldEntry(3));
  EXPECT_FALSE(table.HasFieldEntry(4));
  const sLONG previous = table.EnterSubtableField(4);
  EXPECT_EQ(table.GetConverter(7), VTC_MAC_GREEK);
  table.SelectTable(previous);
  EXPECT_EQ(table.GetConverter(3), VTC_MAC_CYRILLIC);
  table.SelectTable(5);
  EXPECT_EQ(table.GetConverter(2), VTC_MAC_ROMAN);
  table.SelectTable(300);
  EXPECT_EQ(table.GetConverter(1), VTC_UNKNOWN);
}

}  // namespace
