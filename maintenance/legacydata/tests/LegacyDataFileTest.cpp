#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "legacy/compat/VSwapMgr.h"
#include "maintenance/legacydata/LegacyDataErrors.h"
#include "maintenance/legacydata/LegacyQzData.h"
#include "maintenance/legacydata/LegacyQzDataReader.h"
#include "maintenance/legacydata/VImportLog.h"
#include "maintenance/legacydata/tests/LegacyDataBuilder.h"
#include "maintenance/legacydata/tests/LegacyDataTestPaths.h"

namespace fs = std::filesystem;
using namespace legacytest;
using nexa::VError;
using nexa::VFilePath;
using nexa::VString;

namespace {

class LegacyDataFile : public ::testing::Test {
 protected:
  fs::path folder = fs::temp_directory_path() / ("qz-legacydata-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    ASSERT_EQ(LoadByteSwapTemplates(QZ_SOURCE_DIR "/app/Resources/ByteSwap.txt"), 0);
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // A table of n records whose first field is the slot number times 10.
  static Table Numbered(int n, int emptyEvery = 0) {
    Table table;
    for (int s = 0; s < n; ++s) {
      if (emptyEvery && s % emptyEvery == emptyEvery - 1) {
        table.slots.push_back(std::nullopt);
        continue;
      }
      Record r;
      r.body.fields = {Long(s * 10), Alpha("rec" + std::to_string(s)), Date(1, 2, 2003)};
      table.slots.push_back(r);
    }
    return table;
  }

  // Every record of every table: the first field's value, -1 for an empty slot, -2 for an error.
  static std::vector<std::vector<int32_t>> ReadAll(LegacyQzData& data, VImportLog* log = nullptr) {
    LegacyQzDataReader reader(&data);
    EXPECT_EQ(reader.OpenSegmentReaders(), nexa::VE_OK);
    std::vector<std::vector<int32_t>> tables;
    for (int t = 1; t <= data.CountTables(); ++t) {
      tables.emplace_back();
      EXPECT_EQ(reader.ReadAddressTable(t), nexa::VE_OK);
      for (int s = 0; s < data.GetSlotCount(t); ++s) {
        LegacyQzRecordBody body;
        if (reader.ReadRecord(t, s, log, body) != nexa::VE_OK) {
          tables.back().push_back(-2);
          continue;
        }
        if (!body.present) {
          tables.back().push_back(-1);
          continue;
        }
        // The first field's long, read from the machine-order body at its fixed offset.
        int32_t v = 0;
        const uint16_t fields = uint16_t(body.bytes[4] | body.bytes[5] << 8);
        std::memcpy(&v, body.bytes.data() + 8 + fields * 4, 4);
        tables.back().push_back(v);
      }
    }
    return tables;
  }
};

TEST_F(LegacyDataFile, TheOrderTagSaysHowTheFileIsRead) {
  struct Case {
    const char* name;
    Bytes tag;
    bool little;
    VError result;
  } cases[] = {
      {"little-endian as read", {0xFF, 0xFF, 0xFF, 0xFE}, true, nexa::VE_OK},
      {"big-endian", {0xFE, 0xFF, 0xFF, 0xFF}, false, nexa::VE_OK},
      {"big-endian, all ones", {0xFF, 0xFF, 0xFF, 0xFF}, false, nexa::VE_OK},
      {"no tag", {0, 0, 0, 0}, true, LegacyDataError(kLegacyNotLegacyData)},
  };
  for (const Case& c : cases) {
    File spec;
    spec.little = c.little;
    spec.tag = c.tag;
    spec.tables = {Numbered(3), Numbered(5)};
    LegacyQzData data(PathOf(Write(spec, folder / c.name)));
    ASSERT_EQ(data.Open(false), c.result) << c.name;
    if (c.result != nexa::VE_OK) continue;
    EXPECT_EQ(data.IsLittleEndian(), c.little) << c.name;
    EXPECT_EQ(ReadAll(data), (std::vector<std::vector<int32_t>>{{0, 10, 20}, {0, 10, 20, 30, 40}})) << c.name;
  }
}

TEST_F(LegacyDataFile, HeaderAndSegmentTableAreChecked) {
  struct Case {
    const char* name;
    int segments, countWritten;
    int16_t version;
    std::map<int, int> numbers;
    VError result;
  } cases[] = {
      {"65 segments", 1, 65, 3, {}, LegacyDataError(kLegacyTooManySegments)},
      {"version 4", 1, -1, 4, {}, LegacyDataError(kLegacyBadVersion)},
      {"version 0", 1, -1, 0, {}, LegacyDataError(kLegacyBadVersion)},
      {"second segment numbered 3", 3, -1, 1, {{2, 3}}, LegacyDataError(kLegacyWrongSegmentNumber)},
      {"three segments", 3, -1, 2, {}, nexa::VE_OK},
  };
  for (const Case& c : cases) {
    File spec;
    spec.segments = c.segments;
    spec.segmentCountOverride = c.countWritten;
    spec.version = c.version;
    spec.segmentNumberOverride = c.numbers;
    spec.tables = {Numbered(7)};
    LegacyQzData data(PathOf(Write(spec, folder / c.name)));
    bool asked = false;
    data.SetSegmentLocator([&](const VFilePath&, nexa::sLONG) {
      asked = true;
      return VFilePath();
    });
    EXPECT_EQ(data.Open(false), c.result) << c.name;
    // 65 segments are refused before any segment file is looked for.
    EXPECT_FALSE(asked) << c.name;
    if (c.result == nexa::VE_OK) {
      EXPECT_EQ(ReadAll(data)[0], (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60}));
    }
  }
}

TEST_F(LegacyDataFile, AMissingSegmentIsListedInCheckModeAndStopsAnImport) {
  File spec;
  spec.segments = 3;
  spec.missingSegments = {3};
  spec.tables = {Numbered(6)};
  const fs::path main = Write(spec, folder);
  {
    LegacyQzData data(PathOf(main));
    std::vector<nexa::sLONG> asked;
    data.SetSegmentLocator([&](const VFilePath&, nexa::sLONG segment) {
      asked.push_back(segment);
      return VFilePath();
    });
    EXPECT_EQ(data.Open(true), LegacyDataError(kLegacyMissingSegment));
    EXPECT_EQ(asked, (std::vector<nexa::sLONG>{3}));
    std::vector<VString> paths;
    data.ListSegmentPaths(paths);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2].ToUTF8(), (folder / SegmentName("Data.dat", 3)).string());
    EXPECT_GT(data.GetMainFileSize(), 0);
  }
  {
    LegacyQzData data(PathOf(main));
    data.SetSegmentLocator([](const VFilePath&, nexa::sLONG) { return VFilePath(); });
    EXPECT_EQ(data.Open(false), LegacyDataError(kLegacyMissingSegment));
    EXPECT_EQ(data.GetSegmentCount(), 0);
  }
  {
    // The file chosen in its place is taken.
    File whole = spec;
    whole.missingSegments.clear();
    Write(whole, folder / "moved");
    LegacyQzData data(PathOf(main));
    data.SetSegmentLocator([&](const VFilePath&, nexa::sLONG segment) {
      return PathOf(folder / "moved" / SegmentName("Data.dat", segment));
    });
    ASSERT_EQ(data.Open(false), nexa::VE_OK);
    EXPECT_EQ(ReadAll(data)[0], (std::vector<int32_t>{0, 10, 20, 30, 40, 50}));
  }
}

TEST_F(LegacyDataFile, SegmentPathsStayInsideTheMainFilesFolder) {
  // A file beside the folder that a stored path tries to reach.
  fs::create_directories(folder / "other");
  File outside;
  outside.segments = 2;
  outside.tables = {Numbered(2)};
  Write(outside, folder / "other", "file");
  fs::rename(folder / "other" / SegmentName("file", 2), folder / "other" / "file2");
  struct Case {
    const char* name;
    std::string path;
    bool found;
  } cases[] = {
      {"home", "~/other/file2", false},
      {"parent", "::other:file2", false},
      {"slashes", "../other/file2", false},
      {"inside, relative", ":Data.dat_2.seg", true},
      {"windows path: the name in the folder", "C:\\Base\\Data.dat_2.seg", true},
  };
  for (const Case& c : cases) {
    File spec;
    spec.segments = 2;
    spec.segmentPathOverride = {{2, c.path}};
    spec.tables = {Numbered(4)};
    const fs::path main = Write(spec, folder / "db");
    LegacyQzData data(PathOf(main));
    std::string expected = "unset";
    data.SetSegmentLocator([&](const VFilePath& path, nexa::sLONG) {
      expected = path.GetPosixPathUTF8();
      return VFilePath();
    });
    EXPECT_EQ(data.Open(false), c.found ? nexa::VE_OK : LegacyDataError(kLegacyMissingSegment)) << c.name;
    if (!c.found) {
      EXPECT_EQ(expected, "") << c.name;  // nothing outside was even proposed
    }
  }
}

TEST_F(LegacyDataFile, AddressBlocksHold4096Slots) {
  File spec;
  spec.tables = {Numbered(4096, 7), Numbered(4097, 5)};
  LegacyQzData data(PathOf(Write(spec, folder)));
  ASSERT_EQ(data.Open(false), nexa::VE_OK);
  EXPECT_EQ(data.GetFirstLevelLength(1), 1);
  EXPECT_EQ(data.GetFirstLevelLength(2), 2);
  const auto tables = ReadAll(data);
  ASSERT_EQ(tables[1].size(), 4097u);
  EXPECT_EQ(tables[1][4096], 40960);
  EXPECT_EQ(tables[1][4094], -1);
  EXPECT_EQ(tables[0][4095], 40950);
  EXPECT_EQ(tables[0][6], -1);
}

TEST_F(LegacyDataFile, RecordsKeepTheirOwnOrder) {
  for (bool fileLittle : {true, false}) {
    File spec;
    spec.little = fileLittle;
    spec.segments = 2;
    Table table = Numbered(4);
    table.slots[1]->little = !fileLittle;
    table.slots[2]->little = false;
    table.slots[2]->tag = 0x4447;
    table.slots[3]->little = true;
    spec.tables = {table};
    LegacyQzData data(PathOf(Write(spec, folder / (fileLittle ? "le" : "be"))));
    ASSERT_EQ(data.Open(false), nexa::VE_OK);
    EXPECT_EQ(ReadAll(data)[0], (std::vector<int32_t>{0, 10, 20, 30})) << fileLittle;
  }
}

TEST_F(LegacyDataFile, DamagedRecordsAreLoggedOneByOne) {
  File spec;
  Table table = Numbered(6);
  table.slots[1]->tableOverride = 3;  // names another table
  table.slots[3]->badChecksum = true;
  spec.tables = {Numbered(1), table};
  LegacyQzData data(PathOf(Write(spec, folder)));
  ASSERT_EQ(data.Open(false), nexa::VE_OK);
  VImportLog log;
  EXPECT_EQ(ReadAll(data, &log)[1], (std::vector<int32_t>{0, -2, 20, -2, 40, 50}));
  EXPECT_TRUE(log.HasErrors());
}

TEST_F(LegacyDataFile, AnAddressOverwrittenWithOnesIsDamageNotAnEmptySlot) {
  File spec;
  Table table = Numbered(8);
  table.slots[6] = std::nullopt;
  table.addressOverride = {{2, 0xFFFFFFFFu},   // bytes overwritten with ones
                           {3, 0x80000005u},   // a mark naming a segment the file does not have
                           {4, 0x80000040u}};  // a deleted record's mark in the only segment
  spec.tables = {table};
  LegacyQzData data(PathOf(Write(spec, folder)));
  ASSERT_EQ(data.Open(false), nexa::VE_OK);
  VImportLog log;
  EXPECT_EQ(ReadAll(data, &log)[0], (std::vector<int32_t>{0, 10, -2, -2, -1, 50, -1, 70}));
  EXPECT_TRUE(log.HasErrors());
}

TEST_F(LegacyDataFile, TheChecksumLeavesAnOddLastByteOut) {
  const Bytes body = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(LegacyBodyChecksum(body.data(), 5, true), uint16_t(0x3412 ^ 0x7856));
  EXPECT_EQ(LegacyBodyChecksum(body.data(), 5, false), uint16_t(0x1234 ^ 0x5678));
  EXPECT_EQ(LegacyBodyChecksum(body.data(), 0, true), 0);
  // A stored record of odd length reads back with its checksum matching.
  File spec;
  Table table;
  Record r;
  r.body.fields = {Long(7), Text("abc")};
  table.slots.push_back(r);
  spec.tables = {table};
  for (bool little : {true, false}) {
    spec.little = little;
    LegacyQzData data(PathOf(Write(spec, folder / (little ? "le" : "be"))));
    ASSERT_EQ(data.Open(false), nexa::VE_OK);
    EXPECT_EQ(ReadAll(data)[0], (std::vector<int32_t>{7}));
  }
}

TEST_F(LegacyDataFile, BigEndianBodiesAreSwappedPartByPart) {
  Body sub;
  sub.fields = {Integer(-2), Time(3600)};
  Body body;
  body.fields = {Long(0x01020304), Subtable(), Date(3, 4, 1999), Bool(5), Text("hello"), Picture(Bytes{0, 20, 0, 1, 0, 2, 0, 3, 0, 4, 0xAA})};
  body.lists = {{sub, sub}};
  Out big{false, {}}, little{true, {}};
  WriteBody(big, body);
  WriteBody(little, body);
  ASSERT_EQ(big.bytes.size(), little.bytes.size());
  Bytes swapped = big.bytes;
  EXPECT_EQ(SwapLegacyRecordBody(swapped.data(), nexa::sLONG(swapped.size())), 0);
  EXPECT_EQ(swapped, little.bytes);
  // A body cut short stops at the cut and claims nothing past it.
  for (size_t cut = 0; cut < big.bytes.size(); ++cut) {
    Bytes part(big.bytes.begin(), big.bytes.begin() + long(cut));
    SwapLegacyRecordBody(part.data(), nexa::sLONG(part.size()));
  }
}

TEST_F(LegacyDataFile, DirectoryAndAddressTablesPastTheirLimitsAreRefused) {
  File spec;
  Table table = Numbered(3);
  table.firstLevelOverride = 4097;
  spec.tables = {table, Numbered(2)};
  spec.tables[1].lastSequence = 77;
  LegacyQzData data(PathOf(Write(spec, folder)));
  ASSERT_EQ(data.Open(false), nexa::VE_OK);
  LegacyQzDataReader reader(&data);
  ASSERT_EQ(reader.OpenSegmentReaders(), nexa::VE_OK);
  EXPECT_EQ(reader.ReadAddressTable(1), LegacyDataError(kLegacyBadAddressTable));
  EXPECT_EQ(reader.ReadAddressTable(3), LegacyDataError(kLegacyBadTableNumber));
  EXPECT_EQ(data.GetLastSequenceNumber(2), 77);
  EXPECT_EQ(data.GetLastSequenceNumber(3), 0);
}

}  // namespace

namespace {

// The files an independent reader (check_legacy_data.py) reads back by the format's tables:
// written only when that script asks for them.
TEST(LegacyDataFixtures, WritesFilesForTheIndependentReader) {
  const char* target = std::getenv("QZ_LEGACY_FIXTURE_DIR");
  if (!target) GTEST_SKIP() << "run by check_legacy_data.py";
  int n = 0;
  for (bool little : {true, false})
    for (int segments : {1, 3}) {
      File spec;
      spec.little = little;
      spec.segments = segments;
      std::string json = std::string("{\"little\": ") + (little ? "true" : "false") +
                         ", \"segments\": " + std::to_string(segments) + ", \"tables\": [";
      for (int t = 0; t < 2; ++t) {
        Table table;
        table.lastSequence = 100 + t;
        const int slots = t == 0 ? 5 : 4100;
        json += std::string(t ? ", " : "") + "{\"slots\": " + std::to_string(slots) +
                ", \"last_sequence\": " + std::to_string(table.lastSequence) + ", \"first\": [";
        for (int s = 0; s < slots; ++s) {
          if (s % 9 == 4) {
            table.slots.push_back(std::nullopt);
            json += std::string(s ? ", " : "") + "null";
            continue;
          }
          Record r;
          r.body.fields = {Long(s * 3 - 7), Text(std::string(size_t(s % 3), 'x')), Date(1, 1, 2001)};
          if (s % 5 == 1) r.little = !little;
          if (s % 7 == 2) r.tag = r.little.value_or(little) ? 0 : 0x4447;
          table.slots.push_back(r);
          json += std::string(s ? ", " : "") + std::to_string(s * 3 - 7);
        }
        json += "]}";
        spec.tables.push_back(table);
      }
      json += "]}";
      const fs::path folder = fs::path(target) / ("file" + std::to_string(++n));
      Write(spec, folder);
      std::ofstream(folder.string() + ".json") << json;
    }
}

}  // namespace
