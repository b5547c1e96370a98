// The stored forms of queries and formulas, byte for byte: the legacy query file in its marked
// and older layouts, its conversion to the saved-query object, and the formula file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/QueryCommandList.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "data/QueryFiles.h"
#include "database/NativeMethodRegistry.h"

#include <filesystem>
#include <fstream>
#include "language/values/ValueCell.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

QueryLine RealLine(nexa::sWORD field, uint8_t comparison, double value) {
  QueryLine line = EmptyQueryLine(0);
  line.field = field;
  line.comparison = comparison;
  line.cell[0] = VT_REAL;
  std::memcpy(line.cell + kQueryCellPayload, &value, sizeof value);
  return line;
}

QueryLine StringLine(nexa::sWORD field, nexa::sWORD table, uint8_t comparison, uint8_t conjunction, const char* text) {
  QueryLine line = EmptyQueryLine(conjunction);
  line.field = field;
  line.table = table;
  line.comparison = comparison;
  line.cell[0] = VT_STRING;
  line.cell[kQueryCellPayload] = uint8_t(std::strlen(text));
  std::memcpy(line.cell + kQueryCellPayload + 1, text, std::strlen(text));
  return line;
}

std::string Stringified(const nexa::VRefPtr<nexa::VJSONObject>& object) {
  nexa::VString text;
  nexa::VJSONValue(object.Get()).Stringify(text);
  return text.ToUTF8();
}

// Every field of every table exists.
const QueryFieldCheck kAllFields = [](nexa::sWORD, nexa::sWORD) { return true; };

TEST(QueryFileTest, TheMarkedLayoutIsBigEndianWithRealsAsExtendedNumbers) {
  std::vector<QueryLine> lines = {RealLine(2, 4, 10.5), StringLine(-3, 1, 9, 2, "abc")};
  std::vector<QueryLinePath> paths(2);
  paths[1].depth = 1;
  paths[1].fields[0] = 0x0102;
  const std::string bytes = WriteQueryFile(lines, paths, 3, kAllFields);
  ASSERT_EQ(bytes.size(), 4u + 2 * 270 + 2 * 12);
  EXPECT_EQ(Hex(bytes.substr(0, 4)), "27 0F 00 02");
  // Field, table, comparison, spare, type, marker, then 10.5 as an 80-bit extended number.
  EXPECT_EQ(Hex(bytes.substr(4, 18)), "00 02 00 00 04 00 01 00 40 02 A8 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(bytes.substr(4 + 266, 4)), "00 00 00 00");
  EXPECT_EQ(Hex(bytes.substr(4 + 270, 12)), "FF FD 00 01 09 00 00 00 03 61 62 63");
  EXPECT_EQ(Hex(bytes.substr(4 + 270 + 266, 1)), "02");
  EXPECT_EQ(Hex(bytes.substr(4 + 540 + 12, 12)), "00 01 01 02 00 00 00 00 00 00 00 00");
  // The caller's lines stay in memory order.
  EXPECT_EQ(lines[0].field, 2);

  std::vector<QueryLine> read;
  std::vector<QueryLinePath> readPaths;
  bool notLegacy = true;
  ASSERT_TRUE(ReadQueryFile(bytes, 3, kAllFields, read, readPaths, &notLegacy));
  EXPECT_FALSE(notLegacy);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(std::memcmp(read.data(), lines.data(), sizeof(QueryLine) * 2), 0);
  EXPECT_EQ(readPaths[1].depth, 1);
  EXPECT_EQ(readPaths[1].fields[0], 0x0102);
}

TEST(QueryFileTest, TheSavedQueryObjectOfALegacyFile) {
  std::vector<QueryLine> lines = {RealLine(2, 4, 10.5), StringLine(-3, 1, 9, 2, "abc"), StringLine(1, 0, 3, 3, "x")};
  const std::string bytes = WriteQueryFile(lines, {}, 3, kAllFields);
  bool notLegacy = true;
  nexa::VRefPtr<nexa::VJSONObject> object = ConvertLegacyQueryFile(bytes, 3, kAllFields, &notLegacy);
  ASSERT_TRUE(object);
  EXPECT_FALSE(notLegacy);
  // Conjunction 0 has no "lineOperator"; comparison 9 has no "criterion"; ">=" is criterion 3.
  EXPECT_EQ(Stringified(object),
            "{\"version\":1,\"mainTable\":3,\"queryDestination\":1,\"lines\":["
            "{\"tableNumber\":0,\"fieldNumber\":2,\"criterion\":3,\"oneBox\":\"10.5\"},"
            "{\"tableNumber\":1,\"fieldNumber\":-3,\"lineOperator\":2,\"oneBox\":\"abc\"},"
            "{\"tableNumber\":0,\"fieldNumber\":1,\"lineOperator\":3,\"criterion\":4,\"oneBox\":\"x\"}]}");
  object = ConvertLegacyQueryFile(WriteQueryFile({}, {}, 3, kAllFields), 3, kAllFields, nullptr);
  ASSERT_TRUE(object);
  EXPECT_EQ(Stringified(object), "{\"version\":1,\"mainTable\":3,\"queryDestination\":1,\"lines\":[]}");
}

// A file shorter than its count says, or with a count past its bytes, gives nothing; a first word
// that is neither the marker nor a small count is no query file.
TEST(QueryFileTest, TruncatedOrOversizedFilesChangeNothing) {
  const std::string bytes = WriteQueryFile({RealLine(2, 1, 1.0)}, {}, 3, kAllFields);
  struct Case {
    std::string bytes;
    bool notLegacy;
  } cases[] = {
      {bytes.substr(0, bytes.size() - 1), false},
      {std::string("\x27\x0F\x03\xE8", 4) + bytes.substr(4), false},  // 1000 lines
      {std::string("\x27\x0F\xFF\xFF", 4) + bytes.substr(4), false},  // a negative count
      {std::string("\x27", 1), false},
      {std::string("\x00\x65", 2) + std::string(101 * 108, '\0'), true},  // 101 old lines
      {std::string("\x00\x02", 2) + std::string(96 + 12, '\0'), false},   // 2 old lines, 1 there
      {std::string("{\"version\":1}"), true},
  };
  for (const Case& c : cases) {
    std::vector<QueryLine> lines = {RealLine(9, 9, 9.0)};
    std::vector<QueryLinePath> paths(1);
    bool notLegacy = !c.notLegacy;
    EXPECT_FALSE(ReadQueryFile(c.bytes, 3, kAllFields, lines, paths, &notLegacy)) << Hex(c.bytes.substr(0, 8));
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(notLegacy, c.notLegacy) << Hex(c.bytes.substr(0, 8));
    EXPECT_FALSE(ConvertLegacyQueryFile(c.bytes, 3, kAllFields, nullptr));
  }
}

// The older layout: 96-byte records read into lines; a string's length byte never reaches past
// its record.
TEST(QueryFileTest, OlderRecordsBecomeLinesWithinTheirBounds) {
  std::string record(96, '\0');
  record[1] = 4;             // field 4
  record[4] = 5;             // less than
  record[6] = VT_STRING;
  record[8] = char(255);     // a length past the record
  for (int i = 9; i < 92; ++i) record[size_t(i)] = 'a';
  record[92] = 1;            // and
  std::string second(96, '\0');
  second[1] = 2;
  second[4] = 1;
  second[6] = VT_LONGINT;
  second[8] = 0, second[9] = 0, second[10] = 0x01, second[11] = 0x02;  // 258
  const std::string bytes = std::string("\x00\x02", 2) + record + second + std::string(24, '\0');
  std::vector<QueryLine> lines;
  std::vector<QueryLinePath> paths;
  ASSERT_TRUE(ReadQueryFile(bytes, 3, kAllFields, lines, paths, nullptr));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].field, 4);
  EXPECT_EQ(lines[0].comparison, 5);
  EXPECT_EQ(lines[0].conjunction, 1);
  EXPECT_EQ(QueryLineValueText(lines[0]).ToUTF8(), std::string(83, 'a'));
  EXPECT_EQ(QueryLineValueText(lines[1]).ToUTF8(), "258");
}

// Values that are handles or pointers in memory are never taken from a file; a line whose field
// is missing keeps its value bytes as they are.
TEST(QueryFileTest, PointerKindsBecomeUndefinedAndMissingFieldsStayUnconverted) {
  std::vector<QueryLine> lines = {RealLine(2, 1, 1.0), RealLine(7, 1, 2.0), RealLine(1, 1, 0)};
  std::string bytes = WriteQueryFile(lines, {}, 3, kAllFields);
  bytes[4 + 2 * 270 + 6] = char(VT_UNITEXT);
  for (int i = 0; i < 8; ++i) bytes[size_t(4 + 2 * 270 + 8 + i)] = char(0x41);
  const QueryFieldCheck noField7 = [](nexa::sWORD, nexa::sWORD field) { return field != 7; };
  std::vector<QueryLine> read;
  std::vector<QueryLinePath> paths;
  ASSERT_TRUE(ReadQueryFile(bytes, 3, noField7, read, paths, nullptr));
  EXPECT_EQ(QueryLineValueText(read[0]).ToUTF8(), "1");
  EXPECT_EQ(read[1].cell[0], VT_REAL);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(read[1].cell + 2), 10)), "40 00 80 00 00 00 00 00 00 00");
  EXPECT_EQ(read[2].cell[0], VT_UNDEFINED);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read[2].cell + 2), 8), std::string(8, '\0'));
}

TEST(FormulaFileTest, ACountAndTheMacTextExactly) {
  std::string bytes;
  ASSERT_TRUE(FormulaFileBytes(nexa::VString(), bytes));
  EXPECT_EQ(Hex(bytes), "00 00");
  ASSERT_TRUE(FormulaFileBytes(nexa::VString("[a]b+\xC3\xA9"), bytes));
  EXPECT_EQ(Hex(bytes), "00 06 5B 61 5D 62 2B 8E");
  nexa::VString text("kept");
  ASSERT_TRUE(FormulaFromFileBytes(bytes, text));
  EXPECT_EQ(text.ToUTF8(), "[a]b+\xC3\xA9");
  // The empty file, a count past the bytes or short of them, change nothing.
  for (const std::string& bad : {std::string("\x00\x00", 2), std::string("\x00\x07[a]b+\x8E", 8),
                                 std::string("\x00\x05[a]b+\x8E", 8), std::string("\x00", 1)}) {
    text = nexa::VString("kept");
    EXPECT_FALSE(FormulaFromFileBytes(bad, text)) << Hex(bad);
    EXPECT_EQ(text.ToUTF8(), "kept");
  }
  EXPECT_FALSE(FormulaFileBytes(nexa::VString("\xE2\x82\xAC\xF0\x9F\x98\x80"), bytes));
  EXPECT_FALSE(FormulaFileBytes(nexa::VString(std::string(32001, 'x')), bytes));
}

// The query dialog's methods read old query files as saved queries, and JSON files as they are.
TEST(ConvertQueryNativeMethod, LegacyFilesBecomeSavedQueriesAndJSONFilesTheirRoot) {
  DatabaseCommandRunner db(R"(<base name="Q" uuid="5A1E0C0DE000000000000000000D0E03">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/></table>
</base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  InstallNativeMethodFinder();
  RegisterQueryNativeMethods(*db.Database());
  const std::filesystem::path folder(db.Folder());
  std::ofstream(folder / "old.qdf", std::ios::binary) << WriteQueryFile({RealLine(2, 4, 10)}, {}, 1, kAllFields);
  std::ofstream(folder / "saved.json") << "{\"version\":1,\"lines\":[]}";
  std::ofstream(folder / "broken.qdf", std::ios::binary) << std::string("\x27\x0F\x00\x05", 4);
  ASSERT_EQ(db.Run("vObject:=JSON parse(\"{}\")\rvOne:=C_CONVERT_QUERY(\"old.qdf\";->vObject;1)\r"
                   "vOld:=JSON stringify(vObject)\rvOne:=vOne+C_CONVERT_QUERY(\"saved.json\";->vObject;1)\r"
                   "vSaved:=JSON stringify(vObject)\rvOne:=vOne+C_CONVERT_QUERY(\"broken.qdf\";->vObject;1)\r"
                   "vKept:=JSON stringify(vObject)"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOne"), 3);
  EXPECT_EQ(db.Text("vOld"), "{\"version\":1,\"mainTable\":1,\"queryDestination\":1,\"lines\":["
                             "{\"tableNumber\":0,\"fieldNumber\":2,\"criterion\":3,\"oneBox\":\"10\"}]}");
  EXPECT_EQ(db.Text("vSaved"), "{\"version\":1,\"lines\":[]}");
  // A truncated query file gives no object: the variable keeps the one it had.
  EXPECT_EQ(db.Text("vKept"), db.Text("vSaved"));
}

}  // namespace
