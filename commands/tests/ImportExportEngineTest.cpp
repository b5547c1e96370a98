// Records out to files and back in through the import and export commands and engine, against a
// real database; the files are checked byte for byte and read by outside programs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/ShopDatabase.h"
#include "data/IE_Settings.h"
#include "data/TEXT_IE.h"
#include "database/VDBTableContext.h"
#include "forms/VFormList.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/pictor/VPicture.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "platform/fundus/VTask.h"
#include "runtime/YieldHook.h"

namespace {

namespace fs = std::filesystem;

const char* const kIEPeopleStructure = R"(<base name="People" uuid="5A1E0C0DE0000000000000000000E1E1">
  <table name="Person"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/>
    <field name="score" type="6"/><field name="born" type="8"/><field name="member" type="1"/>
    <field name="data" type="18"/></table>
  <table name="Copy"><field name="name" type="10" limiting_length="20"/><field name="age" type="4"/>
    <field name="score" type="6"/><field name="born" type="8"/><field name="member" type="1"/>
    <field name="data" type="18"/></table>
</base>)";

std::string ReadIEEngineFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteIEEngineFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The output of a command, empty when it fails.
std::string RunIEPeer(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? out : "failed: " + out;
}

// The user's cancel of the running import or export.
void CancelIEProgress() {
  for (const auto& stack : nexa::VProgressManager::GetAllProgressInfo())
    if (!stack.empty()) nexa::VProgressManager::UserAbort(stack.front().GetUUID());
}

class ImportExportEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    folder = fs::path(db.Folder());
  }
  // Records of [Person]: name, age, score, born, member.
  void StorePeople(int count) {
    ASSERT_EQ(db.Run("For ($i;1;" + std::to_string(count) +
                     ")\rCreate record([Person])\r[Person]name:=\"P \"+String($i)\r[Person]age:=$i\r"
                     "[Person]score:=$i/4\r[Person]born:=Add to date(!2024-03-07!;0;0;$i)\r"
                     "[Person]member:=($i%2)=0\rSave record([Person])\rEnd for\rAll records([Person])"),
              0)
        << db.ParseErrors();
  }
  std::string Settings(const std::string& format, const std::string& table, const std::string& extra,
                       const std::string& inner = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"" + format +
           "\" table_no=\"" + table + "\" " + extra + ">" + inner + "</settings-import-export>";
  }
  // The second person as [Copy] holds it after a round trip (read into process variables).
  void ExpectSecondPersonCopied() {
    ASSERT_EQ(db.Run("Query([Copy];[Copy]age;=;2)\rvName:=[Copy]name\rvScore:=[Copy]score\rvBorn:=[Copy]born\r"
                     "vMember:=[Copy]member"),
              0);
    EXPECT_EQ(db.Text("vName"), "P 2");
    EXPECT_EQ(db.Number("vScore"), 0.5);
    DateRecord born = db.Date("vBorn");
    EXPECT_EQ(born.year, 2024);
    EXPECT_EQ(born.month, 3);
    EXPECT_EQ(born.day, 9);
    EXPECT_EQ(db.Number("vMember"), 1);
  }
  DatabaseCommandRunner db{kIEPeopleStructure};
  fs::path folder;
};

TEST_F(ImportExportEngineTest, DelimitedTextGoesOutAndComesBackFieldByField) {
  StorePeople(3);
  db.SetText("vSettings", Settings("text", "1", "encoding=\"UTF-8\""));
  db.SetText("vIn", Settings("text", "2", "encoding=\"UTF-8\" import_mode=\"replace\""));
  ASSERT_EQ(db.Run("Export data(\"people.txt\";vSettings)\rvOK1:=OK\rvDoc:=Document\r"
                   "Import data(\"people.txt\";vIn)\rvOK2:=OK\rvCount:=Records in selection([Copy])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Text("vDoc"), (folder / "people.txt").string());
  const std::string bytes = ReadIEEngineFile(folder / "people.txt");
  // A UTF-8 mark, tabs between fields, CR LF after each record.
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 10), "P 1\t1\t0.25");
  EXPECT_NE(bytes.find("\r\nP 2\t2\t0.5\t"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(db.Number("vCount"), 3);
  ExpectSecondPersonCopied();
}

// The plain forms of numbers and dates are read in one pass: each reads as the general reading
// reads it, and any other form is left to the general reading.
TEST_F(ImportExportEngineTest, PlainNumbersAndDatesReadAsTheGeneralReadingReadsThem) {
  struct Case {
    const char* text;
    uint8_t kind;
    bool plain;
  } cases[] = {
      {"0", VT_REAL, true}, {"-0", VT_REAL, true}, {"12.5", VT_REAL, true}, {"-3.25", VT_REAL, true},
      {"0.1", VT_REAL, true}, {"00012", VT_REAL, true}, {"12345678901234567890.123", VT_REAL, true},
      {"0.30000000000000004441", VT_REAL, true}, {"7", VT_LONGINT, true}, {"-7.9", VT_LONGINT, true},
      {"2147483647", VT_LONGINT, true}, {"-2147483648", VT_LONGINT, true}, {"2147483648", VT_LONGINT, false},
      {"-2147483649", VT_LONGINT, false}, {"41", VT_INTEGER, true},
      {"1.", VT_REAL, false}, {".5", VT_REAL, false}, {"+1", VT_REAL, false}, {"1e5", VT_REAL, false},
      {"1,5", VT_REAL, false}, {"1 000", VT_REAL, false}, {"", VT_REAL, false}, {"-", VT_REAL, false},
      {"12x", VT_LONGINT, false}, {"2024-03-07", VT_DATE, true}, {"3/7/24", VT_DATE, true},
      {"01/02/00", VT_DATE, true}, {"0008-10-26", VT_DATE, true}, {"2024-13-45", VT_DATE, true},
      {"7.3.2024", VT_DATE, true}, {"1/2/3/4", VT_DATE, false}, {"20240307", VT_DATE, false},
      {"2024/03", VT_DATE, false}, {"12345/1/1", VT_DATE, false}, {"2024-03-07T10:00:00", VT_DATE, false},
      {"1//2", VT_DATE, false}, {"2024-03-07", VT_STRING, false}, {"1", VT_BOOLEAN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as kind " + std::to_string(c.kind));
    ValueCell plain{}, general{};
    plain.type = general.type = VT_UNDEFINED;
    const nexa::VString text(c.text);
    ASSERT_EQ(ReadPlainImportText(text, c.kind, &plain), c.plain);
    if (!c.plain) continue;
    EXPECT_TRUE(IsReadableImportText(text, c.kind));
    ASSERT_TRUE(ParseImportText(text, c.kind, &general));
    ASSERT_EQ(plain.type, general.type);
    if (general.type == VT_REAL) {
      EXPECT_EQ(plain.u.real, general.u.real);
      EXPECT_EQ(std::signbit(plain.u.real), std::signbit(general.u.real));
    } else if (general.type == VT_LONGINT) {
      EXPECT_EQ(plain.u.longint, general.u.longint);
    } else {
      EXPECT_EQ(plain.u.date.year, general.u.date.year);
      EXPECT_EQ(plain.u.date.month, general.u.date.month);
      EXPECT_EQ(plain.u.date.day, general.u.date.day);
    }
  }
}

TEST_F(ImportExportEngineTest, ReplaceEmptiesTheTableAndTheSelectionIsTheImportedRecords) {
  StorePeople(4);
  db.SetText("vSettings", Settings("text", "1", ""));
  ASSERT_EQ(db.Run("Export data(\"four.txt\";vSettings)\rAll records([Person])\rQuery([Person];[Person]age;<;3)"), 0);
  // Appending leaves the other records and selects only the new ones.
  db.SetText("vIn", Settings("text", "1", ""));
  ASSERT_EQ(db.Run("Import data(\"four.txt\";vIn)\rvSelected:=Records in selection([Person])\r"
                   "vTotal:=Records in table([Person])"),
            0);
  EXPECT_EQ(db.Number("vSelected"), 4);
  EXPECT_EQ(db.Number("vTotal"), 8);
  db.SetText("vIn", Settings("text", "1", "import_mode=\"replace\""));
  ASSERT_EQ(db.Run("Import data(\"four.txt\";vIn)\rvSelected:=Records in selection([Person])\r"
                   "vTotal:=Records in table([Person])"),
            0);
  EXPECT_EQ(db.Number("vSelected"), 4);
  EXPECT_EQ(db.Number("vTotal"), 4);
}

TEST_F(ImportExportEngineTest, LegacyTextCommandsTakeTheirDelimitersFromTheProcessVariables) {
  StorePeople(2);
  ASSERT_EQ(db.Run("FldDelimit:=44\rRecDelimit:=10\rEXPORT TEXT([Person];\"legacy.txt\")\rvOK:=OK\r"
                   "IMPORT TEXT([Copy];\"legacy.txt\")\rvOK2:=OK\rvCount:=Records in table([Copy])\r"
                   "IMPORT TEXT([Copy];\"missing.txt\")\rvOK3:=OK"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string bytes = ReadIEEngineFile(folder / "legacy.txt");
  EXPECT_EQ(bytes.substr(0, 7), "P 1,1,0") << bytes;
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  EXPECT_EQ(bytes.find('\t'), std::string::npos);
  EXPECT_EQ(bytes.back(), '\n');
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCount"), 2);
  EXPECT_EQ(db.Number("vOK3"), 0);
}

TEST_F(ImportExportEngineTest, AFirstRecordLongerThanAMegabyteIsImportedAsTheOthers) {
  // A long text exported comes back: the first record's length alone is no sign of a file without
  // record delimiters.
  WriteIEEngineFile(folder / "long.txt", std::string(1536 * 1024, 'x') + "\t7\r\nB\t8\r\n");
  ASSERT_EQ(db.Run("IMPORT TEXT([Copy];\"long.txt\")\rvOK:=OK\rvCount:=Records in table([Copy])\r"
                   "Query([Copy];[Copy]age;=;7)\rvName:=[Copy]name"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vCount"), 2);
  EXPECT_EQ(db.Text("vName"), std::string(20, 'x'));
}

TEST_F(ImportExportEngineTest, ValuesHoldingDelimitersAreMaskedNotSplit) {
  ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"a\"+Character(9)+\"b\"+Character(13)+\"c\"+Character(10)+\"d\"\rSave record([Person])\rAll records([Person])"),
            0)
      << db.ParseErrors();
  db.SetText("vSettings", Settings("text", "1", "", "<field table_no=\"1\" field_no=\"1\"/>"));
  ASSERT_EQ(db.Run("Export data(\"masked.txt\";vSettings)"), 0);
  EXPECT_EQ(ReadIEEngineFile(folder / "masked.txt"), "\xEF\xBB\xBF" "a b c d\r\n");
}

TEST_F(ImportExportEngineTest, ColumnsWithADisplayFormatExportTheirFormattedText) {
  ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"5551234\"\r[Person]age:=1234\r[Person]member:=True\r"
                   "Save record([Person])\rAll records([Person])"),
            0)
      << db.ParseErrors();
  struct Case {
    int field;
    const char* format;
    const char* text;
  };
  const Case cases[] = {
      {1, "###-####", "555-1234"},  // alpha: placeholders take the characters from the end
      {1, "(###) ####", "(555) 1234"},
      {1, "", "5551234"},
      {2, "#,##0", "1,234"},
      {5, "Yes;No", "Yes"},
  };
  for (const Case& c : cases) {
    db.SetText("vSettings", Settings("text", "1", "", "<field table_no=\"1\" field_no=\"" + std::to_string(c.field) +
                                                         "\" value_format=\"" + c.format + "\"/>"));
    ASSERT_EQ(db.Run("Export data(\"formatted.txt\";vSettings)"), 0);
    EXPECT_EQ(ReadIEEngineFile(folder / "formatted.txt"), std::string("\xEF\xBB\xBF") + c.text + "\r\n") << c.format;
  }
}

// The engine run by hand, to see its buffer and columns.
class ImportExportEngineRun : public ImportExportEngineTest {
 protected:
  std::unique_ptr<IE_Settings> Analyse(const std::string& name, const std::string& bytes, bool titles = false,
                                       nexa::sLONG firstLine = 1) {
    WriteIEEngineFile(folder / name, bytes);
    auto settings = std::make_unique<IE_Settings>(2, true);
    settings->fWithColumnTitles = titles;
    settings->fFirstImportedLine = firstLine;
    EXPECT_TRUE(settings->SetImportFile(db.LanguageContext(), nexa::VString((folder / name).string()), false));
    return settings;
  }
  std::vector<std::string> Names(IE_Settings& settings) {
    std::vector<std::string> names;
    for (auto& column : settings.GetImportColumns()) names.push_back(column->GetTitle().ToUTF8());
    return names;
  }
};

TEST_F(ImportExportEngineRun, FirstRecordNamesTheColumnsAndGuessesTheirKinds) {
  auto settings = Analyse("three.txt", "a\tb\t\r\n1\t2\t3\r\n");
  EXPECT_EQ(settings->GetFormat(), kIE_Text);
  EXPECT_EQ(Names(*settings), (std::vector<std::string>{"Field_1", "Field_2", ""}));
  // Line 1 skipped, line 2 the titles, data from line 3.
  settings = Analyse("titles.txt", "junk\r\nname\tage\r\nAda\t36\r\n", true, 3);
  EXPECT_EQ(Names(*settings), (std::vector<std::string>{"name", "age"}));
  settings->BindImportColumnsToTableFields(db.LanguageContext());
  ASSERT_TRUE(settings->GetEngine()->Import());
  ASSERT_EQ(db.Run("All records([Copy])\rvName:=[Copy]name\rvAge:=[Copy]age\rvCount:=Records in table([Copy])"), 0);
  EXPECT_EQ(db.Text("vName"), "Ada");
  EXPECT_EQ(db.Number("vAge"), 36);
  EXPECT_EQ(db.Number("vCount"), 1);
}

TEST_F(ImportExportEngineRun, GuessValueTypeByTheTextsForm) {
  IE_Settings settings(1, true);
  IE engine(db.LanguageContext(), &settings);
  const std::pair<const char*, int> cases[] = {{"12.50", 1}, {"12a", 0}, {"", 0}, {"3-", 1}, {"-3.5", 1},
                                               {"-3", 0},    {"abc", 0}, {"True", 6}};
  for (const auto& [text, kind] : cases) EXPECT_EQ(engine.GuessValueType(nexa::VString(text)), kind) << text;
}

TEST_F(ImportExportEngineRun, FourHundredFiftyRecordsAreReadInBuffersOf200) {
  std::string bytes;
  for (int i = 1; i <= 450; ++i) bytes += "R" + std::to_string(i) + "\t" + std::to_string(i) + "\r\n";
  auto settings = Analyse("many.txt", bytes);
  settings->BindImportColumnsToTableFields(db.LanguageContext());
  ASSERT_TRUE(settings->GetEngine()->Import());
  EXPECT_EQ(settings->GetEngine()->GetImportFills(), (std::vector<nexa::sLONG>{200, 200, 50}));
  ASSERT_EQ(db.Run("vCount:=Records in selection([Copy])\rQuery([Copy];[Copy]age;=;450)\rvLast:=[Copy]name"), 0);
  EXPECT_EQ(db.Number("vCount"), 450);
  EXPECT_EQ(db.Text("vLast"), "R450");
}

TEST_F(ImportExportEngineRun, ByteOrderMarksChooseTheCharacterSet) {
  // "é" in each set, with its mark; UTF-16 files hold their delimiters as 16-bit units.
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF\xC3\xA9\t1\r\n", "utf8"},
      {std::string("\xFF\xFE\xE9\x00\t\x00" "1\x00\r\x00\n\x00", 12), "utf16le"},
      {std::string("\xFE\xFF\x00\xE9\x00\t\x00" "1\x00\r\x00\n", 12), "utf16be"},
      {"+/v8-+AOk-\t1\r\n", "utf7"},
  };
  for (const auto& [bytes, name] : cases) {
    ASSERT_EQ(db.Run("All records([Copy])\rDelete selection([Copy])"), 0);
    auto settings = Analyse(name + ".txt", bytes);
    ASSERT_EQ(settings->GetImportColumns().size(), 2u) << name;
    settings->BindImportColumnsToTableFields(db.LanguageContext());
    ASSERT_TRUE(settings->GetEngine()->Import()) << name;
    ASSERT_EQ(db.Run("All records([Copy])\rvName:=[Copy]name\rvAge:=[Copy]age"), 0);
    EXPECT_EQ(db.Text("vName"), "\xC3\xA9") << name;
    EXPECT_EQ(db.Number("vAge"), 1) << name;
  }
}

TEST_F(ImportExportEngineRun, ACancelAfterRecordKLeavesKRecordsAndTheTrailer) {
  StorePeople(10);
  IE_Settings settings(1, false);
  settings.CreateEngineForFormat(db.LanguageContext(), nexa::VString((folder / "cut.txt").string()), kIE_Text);
  settings.AddAllTableFieldsToExport(db.LanguageContext());
  settings.fEndDelimiter = {'E', 'N', 'D', 0};
  settings.fWithBOM = false;
  // The user's cancel, seen after the fourth record.
  static int sYields = 0;
  sYields = 0;
  SetProcessYieldHook([] {
    if (++sYields == 4) CancelIEProgress();
  });
  bool ok = settings.GetEngine()->Export();
  SetProcessYieldHook(nullptr);
  EXPECT_TRUE(ok);
  const std::string bytes = ReadIEEngineFile(folder / "cut.txt");
  size_t records = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 1)) ++records;
  EXPECT_EQ(records, 4u) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - 5), "\r\nEND");
}

TEST_F(ImportExportEngineTest, AnExportThatCannotBeCreatedFailsWithTheError) {
  StorePeople(1);
  db.SetText("vSettings", Settings("text", "1", ""));
  db.SetText("vPath", (folder / "no such folder" / "x.txt").string());
  ASSERT_EQ(db.Run("vErr:=0\rExport data(vPath;vSettings)\rvOK:=OK"), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
}

// Python's csv module reads what is written, and what it writes is read back.
TEST_F(ImportExportEngineTest, PythonCsvReadsTabTextAndUTF16) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  StorePeople(3);
  db.SetText("vSettings", Settings("text", "1", "encoding=\"UTF-8\"", ""));
  db.SetText("vWide", Settings("text", "1", "encoding=\"UTF-16LE\""));
  ASSERT_EQ(db.Run("Export data(\"peer.txt\";vSettings)\rExport data(\"wide.txt\";vWide)"), 0);
  const std::string wide = ReadIEEngineFile(folder / "wide.txt");
  ASSERT_GE(wide.size(), 4u);
  EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFEP\x00", 4));
  const std::string script =
      "import csv,sys\n"
      "for name,enc in (('peer.txt','utf-8-sig'),('wide.txt','utf-16')):\n"
      "  rows=list(csv.reader(open(sys.argv[1]+'/'+name,encoding=enc,newline=''),delimiter='\\t'))\n"
      "  print(len(rows),rows[1][0],rows[1][1],rows[1][2])\n"
      "w=csv.writer(open(sys.argv[1]+'/fromcsv.txt','w',encoding='utf-8',newline=''),delimiter='\\t')\n"
      "w.writerow(['Zoe','41','2.75'])\n";
  WriteIEEngineFile(folder / "peer.py", script);
  EXPECT_EQ(RunIEPeer("/usr/bin/python3 '" + (folder / "peer.py").string() + "' '" + folder.string() + "'"),
            "3 P 2 2 0.5\n3 P 2 2 0.5\n");
  db.SetText("vIn", Settings("text", "2", ""));
  ASSERT_EQ(db.Run("Import data(\"fromcsv.txt\";vIn)\rAll records([Copy])\rvName:=[Copy]name\rvScore:=[Copy]score"), 0);
  EXPECT_EQ(db.Text("vName"), "Zoe");
  EXPECT_EQ(db.Number("vScore"), 2.75);
}

}  // namespace

namespace {

TEST_F(ImportExportEngineTest, FixedLengthTextPadsEachColumnAndReadsBackByWidths) {
  StorePeople(3);
  const std::string fields =
      "<field table_no=\"1\" field_no=\"1\" fixed_size=\"8\"/><field table_no=\"1\" field_no=\"2\" fixed_size=\"4\"/>"
      "<field table_no=\"1\" field_no=\"3\" fixed_size=\"6\"/>";
  std::string in = fields;
  for (size_t at = in.find("table_no=\"1\""); at != std::string::npos; at = in.find("table_no=\"1\"", at))
    in.replace(at, 12, "table_no=\"2\"");
  db.SetText("vOut", Settings("fixed-text", "1", "", "<text_settings delimiter_field=\"\"/>" + fields));
  db.SetText("vIn", Settings("fixed-text", "2", "", "<text_settings delimiter_field=\"\"/>" + in));
  ASSERT_EQ(db.Run("Export data(\"fixed.txt\";vOut)\rvOK1:=OK\rImport data(\"fixed.txt\";vIn)\rvOK2:=OK\r"
                   "vCount:=Records in table([Copy])\rQuery([Copy];[Copy]age;=;3)\rvName:=[Copy]name\r"
                   "vScore:=[Copy]score"),
            0);
  EXPECT_EQ(db.Number("vOK1"), 1);
  // Every value left-aligned and padded to its width.
  EXPECT_EQ(ReadIEEngineFile(folder / "fixed.txt").substr(0, 20), "P 1     1   0.25  \r\n");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCount"), 3);
  EXPECT_EQ(db.Text("vName"), "P 3");
  EXPECT_EQ(db.Number("vScore"), 0.75);
}

}  // namespace

// --- spreadsheet formats and dBASE -------------------------------------------------------------

namespace {

class SheetFormatsTest : public ImportExportEngineTest {
 protected:
  // One record: name "a", age 5; only those two fields exported.
  // name: an expression of the language.
  void ExportNameAndAge(const std::string& format, const std::string& file, const std::string& name = "\"a\"",
                        int age = 5) {
    ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=" + name + "\r[Person]age:=" + std::to_string(age) +
                     "\rSave record([Person])\rAll records([Person])"),
              0);
    db.SetText("vOut", Settings(format, "1", "",
                                "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
    exportError = db.Run("Export data(\"" + file + "\";vOut)\rvOK:=OK");
  }
  double exportError = 0;
  // Three records named PREFIX1 to PREFIX3, aged 1 to 3, exported in that order; the file's bytes.
  std::string ExportThreeDBase(const std::string& prefix, const std::string& file) {
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(db.Run("Create record([Person])\r[Person]name:=\"" + prefix + std::to_string(i) +
                       "\"\r[Person]age:=" + std::to_string(i) + "\rSave record([Person])"),
                0);
    EXPECT_EQ(db.Run("All records([Person])\rOrder by([Person];[Person]age;>)"), 0);
    db.SetText("vOut", Settings("DBF", "1", ""));
    EXPECT_EQ(db.Run("Export data(\"" + file + "\";vOut)"), 0);
    return ReadIEEngineFile(folder / file);
  }
  // The file into [Copy], its fields bound in order; the records as "name|age|score" lines.
  std::string ImportIntoCopy(const std::string& file, const std::string& format, double* outOK = nullptr) {
    db.SetText("vIn", Settings(format, "2", "import_mode=\"replace\""));
    db.Run("Import data(\"" + file + "\";vIn)\rvOK:=OK\rAll records([Copy])\rOrder by([Copy];[Copy]age;>)\r"
           "vRows:=\"\"\rFor ($i;1;Records in selection([Copy]))\r"
           "vRows:=vRows+[Copy]name+\"|\"+String([Copy]age)+\"|\"+String([Copy]score)+Character(10)\r"
           "Next record([Copy])\rEnd for");
    if (outOK) *outOK = db.Number("vOK");
    return db.Text("vRows");
  }
};

TEST_F(SheetFormatsTest, DIFWritesTheStandardHeaderAndOneTuplePerRecord) {
  ExportNameAndAge("DIFF", "one.dif");
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(ReadIEEngineFile(folder / "one.dif"),
            "TABLE\r\n0,1\r\n\"Qz 14.0.5\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,1\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
            "-1,0\r\nBOT\r\n1,0\r\n\"a\"\r\n0,5\r\nV\r\n-1,0\r\nEOD\r\n");
  EXPECT_EQ(ImportIntoCopy("one.dif", "DIFF"), "a|5|0\n");
}

TEST_F(SheetFormatsTest, DIFOfTheOlderOrderIsReadByItsTuples) {
  // Record count under VECTORS, column count under TUPLES; a quoted mark doubled.
  WriteIEEngineFile(folder / "old.dif",
                    "TABLE\r\n0,1\r\n\"x\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,3\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n"
                    "-1,0\r\nBOT\r\n1,0\r\n\"say \"\"hi\"\"\"\r\n0,7\r\nV\r\n0,1.5\r\nV\r\n"
                    "-1,0\r\nBOT\r\n1,0\r\n\"b\"\r\n0,8\r\nV\r\n0,2.5\r\nV\r\n-1,0\r\nEOD\r\n");
  EXPECT_EQ(ImportIntoCopy("old.dif", "DIFF"), "say \"hi\"|7|1.5\nb|8|2.5\n");
}

TEST_F(SheetFormatsTest, SYLKWritesCellsByRowAndColumn) {
  ExportNameAndAge("SYLK", "one.slk", "\"x;y\"");
  EXPECT_EQ(ReadIEEngineFile(folder / "one.slk"), "ID;PQz 14.0.5\r\nC;Y1;X1;K\"x;;y\"\r\nC;X2;K5\r\nE\r\n");
  EXPECT_EQ(ImportIntoCopy("one.slk", "SYLK"), "x;y|5|0\n");
}

// A CR in a text is written as an escape, a LF as it is (as gnumeric writes it), and a text whose
// closing quotation mark is on a later line is read over its line ends: every line end comes back.
TEST_F(SheetFormatsTest, SYLKLineEndsInsideTextsComeBackExactly) {
  struct Case {
    const char* expression;
    std::string text;
  } cases[] = {
      {"\"a\"+Character(10)+\"b\"", "a\nb"},
      {"\"c\"+Character(13)+Character(10)+\"d\"", "c\r\nd"},
      {"\"e\"+Character(13)+\"f\"", "e\rf"},
      {"\"g\"+Character(10)", "g\n"},
      {"\"say \"+Character(34)+\"h\"+Character(34)+\" now\"+Character(10)+\"C;X2;K1\"", "say \"h\" now\nC;X2;K1"},
  };
  for (const char* platform : {"win", "unix"}) {
    ASSERT_EQ(db.Run("All records([Person])\rDelete selection([Person])"), 0);
    int age = 0;
    for (const Case& c : cases)
      ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=" + std::string(c.expression) + "\r[Person]age:=" +
                       std::to_string(++age) + "\rSave record([Person])"),
                0);
    db.SetText("vOut", Settings("SYLK", "1", std::string("platform=\"") + platform + "\"",
                                "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
    ASSERT_EQ(db.Run("All records([Person])\rOrder by([Person];[Person]age;>)\rExport data(\"lines.slk\";vOut)"), 0);
    const std::string file = ReadIEEngineFile(folder / "lines.slk");
    const std::string end = std::string(platform) == "win" ? "\r\n" : "\n";
    const std::string escape = std::string("\x1B ") + (std::string(platform) == "win" ? ":" : "=");
    EXPECT_NE(file.find("C;Y2;X1;K\"c" + escape + "\nd\"" + end), std::string::npos) << file;
    std::string rows;
    age = 0;
    for (const Case& c : cases) rows += c.text + "|" + std::to_string(++age) + "|0\n";
    double ok = 0;
    EXPECT_EQ(ImportIntoCopy("lines.slk", "SYLK", &ok), rows) << platform;
    EXPECT_EQ(ok, 1);
  }
  // As ssconvert (gnumeric 1.12) writes a sheet whose texts hold line ends: as they are.
  WriteIEEngineFile(folder / "gnumeric.slk",
                    "ID;PGnumeric;N;E\r\nP;PGeneral\r\nP;ESans;M200\r\nF;P0;SM1;C1\r\nF;P0;SM1;C2\r\nF;P0;SM1;Y1;X1\r\n"
                    "F;P0;SM1;X2\r\nF;P0;SM1;Y2;X1\r\nF;P0;SM1;X2\r\nF;P0;SM1;Y3;X1\r\nF;P0;SM1;X2\r\n"
                    "F;P0;SM1;Y4;X1\r\nF;P0;SM1;X2\r\nB;Y4;X2;D0 0 3 1\r\nO;A100 0.001000;L;V0\r\n"
                    "C;Y1;X1;K\"a\nb\"\r\nC;X2;K1\r\nC;Y2;X1;K\"c\r\nd\"\r\nC;X2;K2\r\nC;Y3;X1;K\"e\rf\"\r\nC;X2;K3\r\n"
                    "C;Y4;X1;K\"g;;h\"\r\nC;X2;K4\r\nE\r\n");
  EXPECT_EQ(ImportIntoCopy("gnumeric.slk", "SYLK"), "a\nb|1|0\nc\r\nd|2|0\ne\rf|3|0\ng;h|4|0\n");
}

TEST_F(SheetFormatsTest, SYLKRowsThatSkipANumberGiveAnEmptyRecord) {
  WriteIEEngineFile(folder / "gap.slk", "ID;PX\r\nC;Y1;X1;K\"a\"\r\nC;X2;K1\r\nC;Y3;X1;K\"c\"\r\nC;X2;K3\r\nE\r\n");
  EXPECT_EQ(ImportIntoCopy("gap.slk", "SYLK"), "|0|0\na|1|0\nc|3|0\n");
}

TEST_F(SheetFormatsTest, DBaseHeaderRecordsAndValues) {
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"n" + std::to_string(i) + "\"\r[Person]age:=" +
                     std::to_string(i) + "\r[Person]score:=" + (i == 2 ? "2.718281828" : "3.14") +
                     "\r[Person]born:=!2024-03-07!\r[Person]member:=True\r"
                     "Save record([Person])"),
              0);
  }
  ASSERT_EQ(db.Run("All records([Person])"), 0);
  db.SetText("vOut", Settings("DBF", "1", "",
                              "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
  ASSERT_EQ(db.Run("Export data(\"two.dbf\";vOut)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string two = ReadIEEngineFile(folder / "two.dbf");
  // A longint's column holds its sign and ten digits.
  ASSERT_EQ(two.size(), 97u + 3 * 32 + 1);
  EXPECT_EQ(two[0], 3);
  EXPECT_EQ(two.substr(4, 8), std::string("\x03\x00\x00\x00\x61\x00\x20\x00", 8));
  EXPECT_EQ(two.substr(32, 12), std::string("name\0\0\0\0\0\0\0C", 12));
  EXPECT_EQ(two[32 + 16], 20);
  EXPECT_EQ(two.substr(64, 12), std::string("age\0\0\0\0\0\0\0\0N", 12));
  EXPECT_EQ(two[64 + 16], 11);
  EXPECT_EQ(two.substr(97, 32), " n1                            1");
  EXPECT_EQ(two.back(), '\x1A');

  db.SetText("vOut", Settings("DBF", "1", ""));
  ASSERT_EQ(db.Run("Export data(\"all.dbf\";vOut)\rvOK:=OK"), 0);
  const std::string all = ReadIEEngineFile(folder / "all.dbf");
  // A real keeps every digit its column holds, past the header's two decimals: cut, not rounded.
  EXPECT_NE(all.find("3.14000000000000" "20240307" "T"), std::string::npos);
  EXPECT_NE(all.find("2.71828182799999" "20240307" "T"), std::string::npos);
  EXPECT_EQ(all[32 * 3 + 16], 16);
  EXPECT_EQ(all[32 * 3 + 17], 2);
  EXPECT_EQ(ImportIntoCopy("all.dbf", "DBF"), "n1|1|3.14\nn2|2|2.71828182799999\nn3|3|3.14\n");
}

TEST_F(SheetFormatsTest, ADBaseNumberTooWideIsStarsAndAnError) {
  ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"w\"\r[Person]score:=1e20\rSave record([Person])\r"
                   "All records([Person])"),
            0);
  db.SetText("vOut", Settings("DBF", "1", "", "<field table_no=\"1\" field_no=\"3\"/>"));
  db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  EXPECT_EQ(db.Run("On error call(\"OnErr\")\rExport data(\"wide.dbf\";vOut)\rvOK:=OK"), 255);
  EXPECT_EQ(db.Number("vOK"), 0);
  const std::string bytes = ReadIEEngineFile(folder / "wide.dbf");
  EXPECT_NE(bytes.find("****************"), std::string::npos);
  // The error names the field and the record, the value in short.
  EXPECT_NE(JoinedArray(db, "aErrTexts").find("The value 1e+20 of field score in record 1 does not fit its 16 characters"),
            std::string::npos)
      << JoinedArray(db, "aErrTexts");
}

// Every longint fits its column, the smallest one's sign too, byte for byte, and reads back as
// written, here and in dbfread.
TEST_F(SheetFormatsTest, EveryLongintFitsItsDBaseColumn) {
  for (const char* age : {"-2147483647-1", "2147483647", "-1"})
    ASSERT_EQ(db.Run(std::string("Create record([Person])\r[Person]name:=\"") + age + "\"\r[Person]age:=" + age +
                     "\rSave record([Person])"),
              0);
  ASSERT_EQ(db.Run("All records([Person])\rOrder by([Person];[Person]age;>)"), 0);
  db.SetText("vOut", Settings("DBF", "1", "",
                              "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
  ASSERT_EQ(db.Run("Export data(\"long.dbf\";vOut)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  const std::string bytes = ReadIEEngineFile(folder / "long.dbf");
  ASSERT_EQ(bytes.size(), 97u + 3 * 32 + 1);
  EXPECT_EQ(bytes.substr(97, 3 * 32),
            std::string(" -2147483647-1       -2147483648") + " -1                           -1" +
                " 2147483647           2147483647");
  EXPECT_EQ(ImportIntoCopy("long.dbf", "DBF"), "-2147483647-1|-2147483648|0\n-1|-1|0\n2147483647|2147483647|0\n");
  if (RunIEPeer("/usr/bin/python3 -c 'import dbfread' 2>&1") == "") {
    EXPECT_EQ(RunIEPeer("/usr/bin/python3 -c \"import dbfread; print([r['age'] for r in dbfread.DBF('" +
                        folder.string() + "/long.dbf')])\""),
              "[-2147483648, -1, 2147483647]\n");
  }
}

TEST_F(SheetFormatsTest, TruncatedFilesKeepTheRecordsBeforeAndRaiseTheError) {
  std::string bytes = ExportThreeDBase("t", "cut.dbf");
  bytes.resize(bytes.size() - 10);
  WriteIEEngineFile(folder / "cut.dbf", bytes);
  double ok = 1;
  EXPECT_EQ(ImportIntoCopy("cut.dbf", "DBF", &ok), "t1|1|0\nt2|2|0\n");
  EXPECT_EQ(ok, 0);
}

// The header's count includes the deleted records: a file with one is complete, not damaged.
TEST_F(SheetFormatsTest, DeletedDBaseRecordsArePassedOverWithoutAnError) {
  std::string bytes = ExportThreeDBase("d", "del.dbf");
  const size_t header = size_t(uint8_t(bytes[8])) | size_t(uint8_t(bytes[9])) << 8;
  const size_t length = size_t(uint8_t(bytes[10])) | size_t(uint8_t(bytes[11])) << 8;
  ASSERT_EQ(bytes.size(), header + 3 * length + 1);
  bytes[header + length] = '*';
  WriteIEEngineFile(folder / "del.dbf", bytes);
  double ok = 0;
  EXPECT_EQ(ImportIntoCopy("del.dbf", "DBF", &ok), "d1|1|0\nd3|3|0\n");
  EXPECT_EQ(ok, 1);
}

// Tables that python3-dbf wrote, with their memo files (commands/tests/data/dbase): the memo
// columns read the texts, not the block numbers the records hold; without its memo file a table
// reads the numbers.
TEST_F(SheetFormatsTest, DBaseTablesOfOtherProgramsReadTheirMemos) {
  const fs::path fixtures = fs::path(QZ_SOURCE_DIR) / "commands/tests/data/dbase";
  const struct {
    const char* table;
    const char* memo;
    const char* blocks;  // the first field read without the memo file, padded as it is written
  } cases[] = {{"notes-db3.dbf", "notes-db3.dbt", "         1|1|1.5\n         2|2|2.25\n         3|3|0\n"},
               {"notes-fox.dbf", "notes-fox.fpt", "         4|1|1.5\n         5|2|2.25\n         6|3|0\n"}};
  for (const auto& c : cases) {
    fs::copy_file(fixtures / c.table, folder / c.table, fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures / c.memo, folder / c.memo, fs::copy_options::overwrite_existing);
    double ok = 0;
    EXPECT_EQ(ImportIntoCopy(c.table, "DBF", &ok), "first note|1|1.5\nsecond, longer one|2|2.25\n|3|0\n") << c.table;
    EXPECT_EQ(ok, 1) << c.table;
    fs::remove(folder / c.memo);
    EXPECT_EQ(ImportIntoCopy(c.table, "DBF"), c.blocks) << c.table;
  }
}

TEST_F(SheetFormatsTest, FuzzedHeadersStayInBounds) {
  ExportNameAndAge("DBF", "f.dbf");
  ExportNameAndAge("DIFF", "f.dif");
  ExportNameAndAge("SYLK", "f.slk");
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (const char* name : {"f.dbf", "f.dif", "f.slk"}) {
    const std::string original = ReadIEEngineFile(folder / name);
    for (int round = 0; round < 40; ++round) {
      std::string bytes = original;
      for (int k = 0; k < 4; ++k) bytes[next() % std::min<size_t>(bytes.size(), 80)] = char(next() >> 16);
      if (round % 5 == 0) bytes.resize(next() % bytes.size());
      WriteIEEngineFile(folder / ("fz_" + std::string(name)), bytes);
      IE_Settings settings(2, true);
      if (!settings.SetImportFile(db.LanguageContext(), nexa::VString((folder / ("fz_" + std::string(name))).string()),
                                  false))
        continue;
      settings.BindImportColumnsToTableFields(db.LanguageContext());
      settings.GetEngine()->Import();
    }
  }
  nexa::VTask::GetCurrent()->FlushErrors();
}

TEST_F(SheetFormatsTest, DetectionByExtensionAndContent) {
  const std::pair<std::string, std::string> files[] = {
      {"sylk.txt", "ID;PX\r\nC;Y1;X1;K\"a\"\r\nE\r\n"},
      {"lines.dat", "abc 12\r\nxyz 34\r\nqrs 56\r\n"},
      {"plain.txt", "a\tb\r\n"},
      {"bad.dbf", "not a table at all"},
  };
  const int expected[] = {kIE_SYLK, kIE_FixedText, kIE_Text, -1};
  for (size_t i = 0; i < 4; ++i) {
    WriteIEEngineFile(folder / files[i].first, files[i].second);
    IE_Settings settings(2, true);
    bool found = settings.SetImportFile(db.LanguageContext(), nexa::VString((folder / files[i].first).string()), false);
    EXPECT_EQ(found ? settings.GetFormat() : -1, expected[i]) << files[i].first;
  }
}

TEST_F(SheetFormatsTest, SpreadsheetsAndDBaseReadersReadWhatIsWritten) {
  const bool haveSsconvert = fs::exists("/usr/bin/ssconvert");
  if (!haveSsconvert) GTEST_SKIP() << "no ssconvert";
  ExportNameAndAge("DIFF", "peer.dif", "\"Ada, 1815\"", 36);
  db.SetText("vOut", Settings("SYLK", "1", "",
                              "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
  ASSERT_EQ(db.Run("Export data(\"peer.slk\";vOut)\rvOK:=OK"), 0);
  db.SetText("vOut", Settings("DBF", "1", ""));
  ASSERT_EQ(db.Run("Export data(\"peer.dbf\";vOut)\rvOK:=OK"), 0);
  const std::string dir = folder.string();
  EXPECT_EQ(RunIEPeer("cd '" + dir + "' && HOME='" + dir + "' ssconvert -T Gnumeric_stf:stf_csv peer.dif peer-dif.csv "
                      ">/dev/null 2>&1 && cat peer-dif.csv"),
            "\"Ada, 1815\",36\n");
  EXPECT_EQ(RunIEPeer("cd '" + dir + "' && HOME='" + dir + "' ssconvert -T Gnumeric_stf:stf_csv peer.slk peer-slk.csv "
                      ">/dev/null 2>&1 && cat peer-slk.csv"),
            "\"Ada, 1815\",36\n");
  if (RunIEPeer("/usr/bin/python3 -c 'import dbfread' 2>&1") == "") {
    EXPECT_EQ(RunIEPeer("/usr/bin/python3 -c \"import dbfread; t=dbfread.DBF('" + dir +
                        "/peer.dbf'); print([(f.name,f.type) for f in t.fields]); print([list(r.values()) for r in t])\""),
              "[('name', 'C'), ('age', 'N'), ('score', 'F'), ('born', 'D'), ('member', 'L')]\n"
              "[['Ada, 1815', 36, 0.0, None, False]]\n");
  }
  // What the spreadsheet writes comes back.
  WriteIEEngineFile(folder / "sheet.csv", "Zoe,41,2.5\nYan,40,1.25\n");
  ASSERT_EQ(RunIEPeer("cd '" + dir + "' && HOME='" + dir + "' ssconvert -T Gnumeric_dif:dif sheet.csv sheet.dif >/dev/null 2>&1 && "
                      "HOME='" + dir + "' ssconvert -T Gnumeric_sylk:sylk sheet.csv sheet.slk >/dev/null 2>&1 && echo ok"),
            "ok\n");
  EXPECT_EQ(ImportIntoCopy("sheet.dif", "DIFF"), "Yan|40|1.25\nZoe|41|2.5\n");
  EXPECT_EQ(ImportIntoCopy("sheet.slk", "SYLK"), "Yan|40|1.25\nZoe|41|2.5\n");
}

}  // namespace

// --- the transfer file ---------------------------------------------------------------------------

namespace {

class TransferFileTest : public ImportExportEngineTest {
 protected:
  std::string AllFields(const std::string& table) {
    std::string fields;
    for (int f = 1; f <= 6; ++f)
      fields += "<field table_no=\"" + table + "\" field_no=\"" + std::to_string(f) + "\"/>";
    return fields;
  }
};

TEST_F(TransferFileTest, ValuesComeBackByteIdentical) {
  db.SetBytes("vBlob", std::string("\x00\x01\xFFqie\r\n", 7));
  ASSERT_EQ(db.Run("For ($i;1;3)\rCreate record([Person])\r[Person]name:=\"Q\"+String($i)\r[Person]age:=$i\r"
                   "[Person]score:=$i/3\r[Person]born:=Add to date(!1999-12-31!;0;0;$i)\r[Person]member:=True\r"
                   "[Person]data:=vBlob\rSave record([Person])\rEnd for\rAll records([Person])"),
            0);
  db.SetText("vOut", Settings("QZ", "1", "", AllFields("1")));
  db.SetText("vIn", Settings("QZ", "2", "", AllFields("2")));
  db.SetText("vBack", Settings("QZ", "2", "", AllFields("2")));
  ASSERT_EQ(db.Run("Export data(\"a.qie\";vOut)\rvOK1:=OK\rImport data(\"a.qie\";vIn)\rvOK2:=OK\r"
                   "All records([Copy])\rOrder by([Copy];[Copy]age;>)\rvData:=[Copy]data\r"
                   "Export data(\"b.qie\";vBack)\rvOK3:=OK"),
            0);
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vOK3"), 1);
  const std::string a = ReadIEEngineFile(folder / "a.qie");
  ASSERT_GT(a.size(), 20u);
  EXPECT_EQ(a.substr(0, 4), "QZIE");
  EXPECT_EQ(a.substr(8, 4), std::string("\x00\x01\x00\x01", 4));
  EXPECT_EQ(a[12], 1);
  EXPECT_EQ(a, ReadIEEngineFile(folder / "b.qie"));
  EXPECT_EQ(db.Bytes("vData"), std::string("\x00\x01\xFFqie\r\n", 7));
}

TEST_F(TransferFileTest, LongOrNonMacNamesMakeTheUnicodeVersion) {
  StorePeople(1);
  const std::pair<std::string, char> names[] = {
      {"plain", 1}, {std::string(127, 'n'), 1}, {std::string(128, 'n'), 2}, {"\xE2\x82\xAC and \xCE\xA9 are Mac Roman", 1},
      {"\xD0\x96ukov", 2}, {"\xE4\xB8\xAD", 2}};
  for (const auto& [name, version] : names) {
    IE_Settings settings(1, false);
    ASSERT_TRUE(settings.CreateEngineForFormat(db.LanguageContext(), nexa::VString((folder / "n.qie").string()),
                                               kIE_Native));
    settings.AddAllTableFieldsToExport(db.LanguageContext());
    settings.GetExportColumns().front()->SetTitle(nexa::VString(name));
    ASSERT_TRUE(settings.GetEngine()->Export());
    const std::string bytes = ReadIEEngineFile(folder / "n.qie");
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x00\x01\x00", 3) + version) << name;
    // Read back, the name is the same.
    IE_Settings in(2, true);
    ASSERT_TRUE(in.SetImportFile(db.LanguageContext(), nexa::VString((folder / "n.qie").string()), false));
    EXPECT_EQ(in.GetImportColumns().front()->GetTitle().ToUTF8(), name);
  }
}

TEST_F(TransferFileTest, BadLengthsAndPointerCellsEndTheImportWithTheError) {
  StorePeople(3);
  db.SetText("vOut", Settings("QZ", "1", ""));
  ASSERT_EQ(db.Run("Export data(\"p.qie\";vOut)"), 0);
  const std::string good = ReadIEEngineFile(folder / "p.qie");
  // The third record's length made huge; then its first cell made a pointer.
  size_t third = good.size();
  {
    size_t at = 20;
    const size_t columns = size_t(uint8_t(good[19]));
    for (size_t c = 0; c < columns; ++c) at += 1 + size_t(uint8_t(good[at])) + 2;
    for (int r = 0; r < 2; ++r)
      at += 4 + ((size_t(uint8_t(good[at])) << 24) | (size_t(uint8_t(good[at + 1])) << 16) |
                 (size_t(uint8_t(good[at + 2])) << 8) | size_t(uint8_t(good[at + 3])));
    third = at;
  }
  std::string huge = good;
  huge.replace(third, 4, "\x7F\xFF\xFF\xFF");
  std::string pointer = good;
  pointer[third + 4] = char(VT_POINTER);
  for (const std::string& bytes : {huge, pointer}) {
    WriteIEEngineFile(folder / "bad.qie", bytes);
    db.SetText("vIn", Settings("QZ", "2", "import_mode=\"replace\""));
    ASSERT_EQ(db.Run("Import data(\"bad.qie\";vIn)\rvOK:=OK\rvCount:=Records in table([Copy])"), 255);
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_EQ(db.Number("vCount"), 2);
  }
}

// A picture field goes out in the transfer file and comes back as it was: exported again from the
// copy, the file is the same byte for byte.
TEST(TransferFilePictures, PicturesComeBackByteIdentical) {
  DatabaseCommandRunner db(R"(<base name="Pics" uuid="5A1E0C0DE0000000000000000000E1E4">
    <table name="Pic"><field name="name" type="10" limiting_length="20"/><field name="photo" type="12"/></table>
    <table name="Back"><field name="name" type="10" limiting_length="20"/><field name="photo" type="12"/></table>
  </base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  // A PNG of one pixel.
  const std::string png(
      "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
      "\x00\x00\x1F\x15\xC4\x89\x00\x00\x00\x0D\x49\x44\x41\x54\x78\xDA\x63\x64\x60\xF8\x5F\x0F\x00\x02\x87\x01\x80"
      "\xEB\x47\xBA\x92\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
      70);
  // Pasted, as a user would put it into a field.
  nexa::VPicture picture;
  picture.FromData(reinterpret_cast<const nexa::uBYTE*>(png.data()), png.size());
  std::vector<uint8_t> blob;
  picture.SaveToBlob(blob);
  nexa::VScrap::SetPublicScrap(nullptr);
  nexa::VScrap::GetPublicScrap()->Clear();
  nexa::VScrap::GetPublicScrap()->PutPicture(blob);
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"QZ\" ";
  db.SetText("vOut", head + "table_no=\"1\"><field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"
                            "</settings-import-export>");
  db.SetText("vIn", head + "table_no=\"2\"><field table_no=\"2\" field_no=\"1\"/><field table_no=\"2\" field_no=\"2\"/>"
                           "</settings-import-export>");
  ASSERT_EQ(db.Run("Get picture from clipboard(vPict)\rCreate record([Pic])\r[Pic]name:=\"dot\"\r[Pic]photo:=vPict\r"
                   "Save record([Pic])\rAll records([Pic])\rExport data(\"pic.qie\";vOut)\rvOK1:=OK\r"
                   "Import data(\"pic.qie\";vIn)\rvOK2:=OK\rAll records([Back])\rvSize:=Picture size([Back]photo)\r"
                   "Export data(\"back.qie\";vIn)\rvOK3:=OK"),
            0)
      << db.ParseErrors();
  nexa::VScrap::GetPublicScrap()->Clear();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vOK3"), 1);
  EXPECT_EQ(db.Number("vSize"), 70);
  const std::string out = ReadIEEngineFile(fs::path(db.Folder()) / "pic.qie");
  EXPECT_GT(out.size(), 70u + 20u);
  EXPECT_EQ(out, ReadIEEngineFile(fs::path(db.Folder()) / "back.qie"));
}

TEST_F(ImportExportEngineTest, TitleLinesOfDelimitedAndFixedText) {
  StorePeople(1);
  const std::string fields =
      "<field table_no=\"1\" field_no=\"1\" fixed_size=\"8\"/><field table_no=\"1\" field_no=\"2\" fixed_size=\"4\"/>";
  const std::string titles = "title=\"T\" with_column_title=\"true\" with_line_number=\"true\" with_bom=\"false\"";
  const std::pair<std::string, std::string> cases[] = {
      {Settings("text", "1", "", "<text_settings " + titles + "/>" + fields), "T\r\nRecord\tname\tage\r\n1\tP 1\t1\r\n"},
      {Settings("fixed-text", "1", "", "<text_settings delimiter_field=\"\" " + titles + "/>" + fields),
       "T\r\nRecord  name    age \r\n"}};
  for (const auto& [settings, start] : cases) {
    db.SetText("vOut", settings);
    ASSERT_EQ(db.Run("Export data(\"titles.txt\";vOut)"), 0);
    EXPECT_EQ(ReadIEEngineFile(folder / "titles.txt").substr(0, start.size()), start);
  }
}

TEST_F(ImportExportEngineTest, CreateTableMakesATableOfTheFilesColumns) {
  StorePeople(3);
  db.SetText("vOut", Settings("text", "1", ""));
  db.SetText("vIn", Settings("text", "0", "create_table=\"true\" table_name=\"Imported\""));
  ASSERT_EQ(db.Run("Export data(\"people.txt\";vOut)\rImport data(\"people.txt\";vIn)\rvOK:=OK"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  const nexa::sLONG number = db.TableNumber("Imported");
  ASSERT_GT(number, 2);
  ASSERT_NE(db.Table(number), nullptr);
  EXPECT_EQ(db.Table(number)->CountRecordsInTable(), 3);
  // Written out again, the new table gives the same file.
  db.SetText("vBack", Settings("text", std::to_string(number), "all_records=\"true\""));
  ASSERT_EQ(db.Run("Export data(\"again.txt\";vBack)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(ReadIEEngineFile(folder / "again.txt"), ReadIEEngineFile(folder / "people.txt"));
  // A second table of the same name is refused, with the error.
  EXPECT_NE(db.Run("Import data(\"people.txt\";vIn)\rvOK:=OK"), 0);
}

// A table that cannot be made is said why: its name is taken, or the file gives no column.
TEST_F(ImportExportEngineTest, CreateTableSaysWhyNoTableIsMade) {
  WriteIEEngineFile(folder / "empty.txt", "");
  db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  const struct {
    const char* file;
    const char* table;
    const char* text;
  } cases[] = {{"empty.txt", "Fresh", "The file gives no column: there is nothing to make the table \"Fresh\" of."},
               {"people.txt", "Copy", "A table named \"Copy\" exists already."}};
  StorePeople(1);
  db.SetText("vOut", Settings("text", "1", ""));
  ASSERT_EQ(db.Run("Export data(\"people.txt\";vOut)"), 0);
  for (const auto& c : cases) {
    db.SetText("vIn", Settings("text", "0", std::string("create_table=\"true\" table_name=\"") + c.table + "\""));
    EXPECT_EQ(db.Run("On error call(\"OnErr\")\rvOK:=1\rImport data(\"" + std::string(c.file) + "\";vIn)\rvOK:=OK"), 255)
        << c.file;
    EXPECT_EQ(db.Number("vOK"), 0) << c.file;
    EXPECT_NE(JoinedArray(db, "aErrTexts").find(c.text), std::string::npos) << JoinedArray(db, "aErrTexts");
  }
  EXPECT_EQ(db.TableNumber("Fresh"), 0);
}

TEST(ImportExportFormColumns, TheLegacyCommandsMoveTheColumnsOfTheCurrentForms) {
  const char* out = R"({"name": "Out", "type": 2, "pages": [{"objects": [
    {"class": "field", "name": "fAge", "rect": [10, 10, 30, 100], "field": "age"},
    {"class": "text", "name": "Label", "rect": [10, 110, 30, 200], "text": "Name"},
    {"class": "field", "name": "fName", "rect": [10, 210, 30, 400], "field": "name"},
    {"class": "variable", "name": "vNote", "rect": [40, 10, 60, 200], "variable": "vNote", "type": "text"}]}]})";
  const char* in = R"({"name": "In", "type": 1, "pages": [{"objects": [
    {"class": "field", "name": "fAge", "rect": [10, 10, 30, 100], "field": "age"},
    {"class": "field", "name": "fName", "rect": [10, 210, 30, 400], "field": "name"},
    {"class": "variable", "name": "vNoteIn", "rect": [40, 10, 60, 200], "variable": "vNoteIn", "type": "text"}]}]})";
  InstallFormListServices();
  DatabaseCommandRunner db(kIEPeopleStructure, {{"tables/Person/forms/Out.json", out}, {"tables/Copy/forms/In.json", in}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_EQ(db.Run("For ($i;1;2)\rCreate record([Person])\r[Person]name:=\"P \"+String($i)\r[Person]age:=$i\r"
                   "[Person]score:=7\rSave record([Person])\rEnd for\rAll records([Person])\rvNote:=\"n\"\r"
                   "Set output form([Person];\"Out\")\rEXPORT TEXT([Person];\"form.txt\")\rvOK1:=OK\r"
                   "Set input form([Copy];\"In\")\rIMPORT TEXT([Copy];\"form.txt\")\rvOK2:=OK\r"
                   "Query([Copy];[Copy]age;=;2)\rvName:=[Copy]name\rvScore:=[Copy]score"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(ReadIEEngineFile(fs::path(db.Folder()) / "form.txt"), "1\tP 1\tn\r\n2\tP 2\tn\r\n");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Text("vName"), "P 2");
  EXPECT_EQ(db.Number("vScore"), 0);
  EXPECT_EQ(db.Text("vNoteIn"), "n");
}

// Records are saved a buffer at a time: a record the database refuses (a duplicate of a unique
// field) is left out and fails the run, the others are kept; an import inside the caller's
// transaction stays in it, and cancelling that transaction takes the records back.
TEST(ImportExportTransactions, RefusedRecordsAndTheCallersTransaction) {
  DatabaseCommandRunner db(R"(<base name="Items" uuid="5A1E0C0DE0000000000000000000E1E3">
    <table name="Item"><field name="code" type="4" unique="true"/><field name="name" type="10" limiting_length="20"/>
    </table></base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  WriteIEEngineFile(fs::path(db.Folder()) / "items.txt", "1\ta\r\n2\tb\r\n1\tc\r\n3\td\r\n");
  db.SetText("vIn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" table_no=\"1\"/>");
  EXPECT_NE(db.Run("Import data(\"items.txt\";vIn)\rvOK:=OK"), 0);
  ASSERT_EQ(db.Run("vLevel:=Transaction level\rvSelected:=Records in selection([Item])\rvCount:=Records in table([Item])\r"
                   "Query([Item];[Item]code;=;3)\rvName:=[Item]name"),
            0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vLevel"), 0);
  EXPECT_EQ(db.Number("vSelected"), 3);
  EXPECT_EQ(db.Number("vCount"), 3);
  EXPECT_EQ(db.Text("vName"), "d");

  WriteIEEngineFile(fs::path(db.Folder()) / "more.txt", "7\tg\r\n8\th\r\n");
  ASSERT_EQ(db.Run("Start transaction\rImport data(\"more.txt\";vIn)\rvOK:=OK\rvLevel:=Transaction level\r"
                   "vInside:=Records in table([Item])\rCancel transaction\rvAfter:=Records in table([Item])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vLevel"), 1);
  EXPECT_EQ(db.Number("vInside"), 5);
  EXPECT_EQ(db.Number("vAfter"), 3);
}

// A settings document naming a form runs it for every record: its load event before a record is
// exported (its method computes a variable the file takes), its validation event before an
// imported record is saved (its method changes the record).
TEST(ImportExportFormColumns, ANamedFormRunsForEveryRecord) {
  const char* out = R"({"name": "Out", "type": 2, "events": ["load"],
    "method": "If (Form event code=1)\r  vFull:=\"<\"+[Person]name+\">\"\r  vLoads:=vLoads+1\rEnd if",
    "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 100], "field": "name"}]}]})";
  const char* in = R"({"name": "In", "type": 1, "events": ["validate"],
    "method": "If (Form event code=3)\r  [Copy]name:=Uppercase([Copy]name)\r  vChecks:=vChecks+1\rEnd if",
    "pages": [{"objects": []}]})";
  InstallFormListServices();
  DatabaseCommandRunner db(kIEPeopleStructure, {{"tables/Person/forms/Out.json", out}, {"tables/Copy/forms/In.json", in}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" ";
  db.SetText("vOut", head + "table_no=\"1\" form_name=\"Out\"><field table_no=\"1\" field_no=\"2\"/>"
                            "<field name=\"vFull\" kind=\"alpha\"/></settings-import-export>");
  db.SetText("vIn", head + "table_no=\"2\" form_name=\"In\"><field table_no=\"2\" field_no=\"2\"/>"
                           "<field table_no=\"2\" field_no=\"1\"/></settings-import-export>");
  db.SetText("vNone", head + "table_no=\"2\" form_name=\"No such form\"><field table_no=\"2\" field_no=\"2\"/>"
                             "<field table_no=\"2\" field_no=\"1\"/></settings-import-export>");
  ASSERT_EQ(db.Run("vLoads:=0\rvChecks:=0\rFor ($i;1;3)\rCreate record([Person])\r[Person]name:=\"p\"+String($i)\r"
                   "[Person]age:=$i\rSave record([Person])\rEnd for\rAll records([Person])\r"
                   "Order by([Person];[Person]age;>)\rExport data(\"form.txt\";vOut)\rvOK1:=OK\r"
                   "Import data(\"form.txt\";vIn)\rvOK2:=OK\rQuery([Copy];[Copy]age;=;2)\rvName:=[Copy]name\r"
                   "Import data(\"form.txt\";vNone)\rvOK3:=OK\rvCount:=Records in table([Copy])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vLoads"), 3);
  EXPECT_EQ(ReadIEEngineFile(fs::path(db.Folder()) / "form.txt"), "\xEF\xBB\xBF" "1\t<p1>\r\n2\t<p2>\r\n3\t<p3>\r\n");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vChecks"), 3);
  EXPECT_EQ(db.Text("vName"), "<P2>");
  // A form the table does not have: the records are imported as they are.
  EXPECT_EQ(db.Number("vOK3"), 1);
  EXPECT_EQ(db.Number("vChecks"), 3);
  EXPECT_EQ(db.Number("vCount"), 6);
}

// The page subforms of a run form hear its events: their form methods run for every record, and
// a refusal in them refuses the record as the form's own would.
TEST(ImportExportFormColumns, PageSubformsOfTheFormHearEachRecordsEvent) {
  const char* part = R"({"name": "Part", "width": 200, "height": 60, "events": ["load", "validate"],
    "method": "vHeard:=vHeard+String(Form event code)\rIf ((Form event code=3) & ([Copy]age=2))\r  Reject\rEnd if",
    "pages": [{"objects": []}]})";
  const char* out = R"({"name": "Out", "type": 2, "pages": [{"objects": [
    {"class": "subform", "name": "Inner", "rect": [50, 20, 110, 220], "detailForm": "Part"}]}]})";
  const char* in = R"({"name": "In", "type": 1, "events": ["validate"], "method": "vOwn:=vOwn+1",
    "pages": [{"objects": [{"class": "subform", "name": "Inner", "rect": [50, 20, 110, 220], "detailForm": "Part"}]}]})";
  InstallFormListServices();
  DatabaseCommandRunner db(kIEPeopleStructure, {{"forms/Part.json", part}, {"tables/Person/forms/Out.json", out},
                                                {"tables/Copy/forms/In.json", in}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" ";
  db.SetText("vOut", head + "table_no=\"1\" form_name=\"Out\"><field table_no=\"1\" field_no=\"2\"/>"
                            "</settings-import-export>");
  db.SetText("vIn", head + "table_no=\"2\" form_name=\"In\"><field table_no=\"2\" field_no=\"2\"/>"
                           "</settings-import-export>");
  ASSERT_EQ(db.Run("vHeard:=\"\"\rvOwn:=0\rFor ($i;1;3)\rCreate record([Person])\r[Person]age:=$i\rSave record([Person])\r"
                   "End for\rAll records([Person])\rExport data(\"part.txt\";vOut)\rvOK1:=OK\rvExported:=vHeard\r"
                   "vHeard:=\"\"\rImport data(\"part.txt\";vIn)\rvOK2:=OK\rvCount:=Records in table([Copy])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Text("vExported"), "111");
  EXPECT_EQ(db.Number("vOK2"), 1);
  // The subform's method refused the second record; the form's own method ran for each.
  EXPECT_EQ(db.Text("vHeard"), "333");
  EXPECT_EQ(db.Number("vOwn"), 3);
  EXPECT_EQ(db.Number("vCount"), 2);
}

// Each character set by its name writes its own bytes (delimiters and line ends in its units) and
// reads them back; the legacy commands write the native code page, Windows-1252.
TEST_F(ImportExportEngineTest, CharacterSetsWriteTheirBytesAndReadThemBack) {
  ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"\xC3\xA9\"\rSave record([Person])\rAll records([Person])"), 0);
  const std::pair<const char*, std::string> cases[] = {
      {"UTF-8", "\xC3\xA9\r\n"},
      {"macintosh", "\x8E\r\n"},
      {"IBM437", "\x82\r\n"},
      {"windows-1252", "\xE9\r\n"},
      {"UTF-7", "+AOk-\r\n"},
      {"UTF-16LE", std::string("\xE9\0\r\0\n\0", 6)},
      {"UTF-16BE", std::string("\0\xE9\0\r\0\n", 6)},
      {"UTF-32LE", std::string("\xE9\0\0\0\r\0\0\0\n\0\0\0", 12)},
      {"UTF-32BE", std::string("\0\0\0\xE9\0\0\0\r\0\0\0\n", 12)},
  };
  for (const auto& [encoding, bytes] : cases) {
    const std::string attributes = std::string("encoding=\"") + encoding + "\"";
    db.SetText("vOut", Settings("text", "1", attributes, "<text_settings with_bom=\"false\"/><field table_no=\"1\" field_no=\"1\"/>"));
    db.SetText("vIn", Settings("text", "2", attributes + " import_mode=\"replace\"",
                               "<field table_no=\"2\" field_no=\"1\"/>"));
    ASSERT_EQ(db.Run("Export data(\"set.txt\";vOut)\rvOK1:=OK\rImport data(\"set.txt\";vIn)\rvOK2:=OK\r"
                     "All records([Copy])\rvName:=[Copy]name\rvCount:=Records in table([Copy])"),
              0)
        << encoding;
    EXPECT_EQ(db.Number("vOK1"), 1) << encoding;
    EXPECT_EQ(ReadIEEngineFile(folder / "set.txt"), bytes) << encoding;
    EXPECT_EQ(db.Number("vOK2"), 1) << encoding;
    EXPECT_EQ(db.Number("vCount"), 1) << encoding;
    EXPECT_EQ(db.Text("vName"), "\xC3\xA9") << encoding;
  }
  ASSERT_EQ(db.Run("EXPORT TEXT([Person];\"native.txt\")"), 0);
  EXPECT_EQ(ReadIEEngineFile(folder / "native.txt").substr(0, 2), "\xE9\t");
  // A character beyond 16 bits is one character of four bytes in UTF-8.
  db.SetText("vOut", Settings("text", "1", "encoding=\"UTF-8\"",
                              "<text_settings with_bom=\"false\"/><field table_no=\"1\" field_no=\"1\"/>"));
  ASSERT_EQ(db.Run("All records([Person])\r[Person]name:=\"a\xF0\x9F\x98\x80\"\rSave record([Person])\rExport data(\"wide.txt\";vOut)"), 0);
  EXPECT_EQ(ReadIEEngineFile(folder / "wide.txt"), "a\xF0\x9F\x98\x80\r\n");
}

// Asked for the dialogs, which this program does not have yet, a run answers false and writes
// nothing; without a path it asks for the file: cancelled, nothing; chosen, that file.
TEST_F(ImportExportEngineTest, TheDialogFlagFailsAndAMissingPathAsksForTheFile) {
  StorePeople(2);
  db.SetText("vOut", Settings("text", "1", ""));
  db.SetText("vIn", Settings("text", "2", ""));
  const std::string chosen = (folder / "chosen.txt").string();
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  QzDialogAnswer pick;
  pick.hit = "ok";
  pick.values = {{"path", nexa::VString(chosen)}};
  ASSERT_EQ(db.Run("Export data(\"shown.txt\";vOut;*)\rvOK1:=OK\rImport data(\"shown.txt\";vIn;*)\rvOK2:=OK"), 0);
  db.Responder().Push(cancel);
  db.Responder().Push(pick);
  db.Responder().Push(pick);
  ASSERT_EQ(db.Run("Export data(\"\";vOut)\rvOK3:=OK\rExport data(\"\";vOut)\rvOK4:=OK\rvDoc:=Document\r"
                   "Import data(\"\";vIn)\rvOK5:=OK\rvCount:=Records in table([Copy])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 0);
  EXPECT_EQ(db.Number("vOK2"), 0);
  EXPECT_FALSE(fs::exists(folder / "shown.txt"));
  EXPECT_EQ(db.Number("vOK3"), 0);
  EXPECT_EQ(db.Number("vOK4"), 1);
  EXPECT_EQ(db.Text("vDoc"), chosen);
  EXPECT_EQ(db.Number("vOK5"), 1);
  EXPECT_EQ(db.Number("vCount"), 2);
}

// --- indexes, validation and triggers during an import ----------------------------------------

const char* const kIEItemsStructure = R"(<base name="Items" uuid="5A1E0C0DE0000000000000000000E1E5">
  <table name="Item"><field name="code" type="4" unique="true"/><field name="name" type="10" limiting_length="20"/>
    <field name="note" type="10" limiting_length="20"/></table>
  <index name="byName" kind="regular" type="7"><field_ref name="name"><table_ref name="Item"/></field_ref></index>
</base>)";

// The indexes the data file holds now, read beside the engine.
int CountIEFileIndexes(const std::string& dataFile) {
  sqlite3* file = nullptr;
  int count = -1;
  if (sqlite3_open_v2(dataFile.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(file, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name GLOB 'ix_*'", -1, &stmt,
                       nullptr);
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(file);
  return count;
}

// With "rebuild_indexes" the plain index is dropped while the records go in and built once at the
// end; the unique one stays and still refuses a duplicate. Without it both stay throughout.
TEST(ImportExportIndexes, PlainIndexesAreSuspendedWhileTheRecordsGoIn) {
  DatabaseCommandRunner db(kIEItemsStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const std::string dataFile = (fs::path(db.Folder()) / "Test.QZD").string();
  std::string bytes;
  for (int i = 1; i <= 450; ++i) bytes += std::to_string(i) + "\tN" + std::to_string(i) + "\r\n";
  bytes += "7\tduplicate\r\n";
  WriteIEEngineFile(fs::path(db.Folder()) / "items.txt", bytes);
  struct Case {
    const char* rebuild;
    int during;
  } cases[] = {{"true", 1}, {"false", 2}};
  static std::string sDataFile;
  static std::vector<int> sSeen;
  sDataFile = dataFile;
  for (const Case& c : cases) {
    sSeen.clear();
    db.SetText("vIn", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" "
                                  "table_no=\"1\" import_mode=\"replace\" rebuild_indexes=\"") +
                          c.rebuild + "\"/>");
    SetProcessYieldHook([] { sSeen.push_back(CountIEFileIndexes(sDataFile)); });
    db.Run("Import data(\"items.txt\";vIn)\rvOK:=OK");
    SetProcessYieldHook(nullptr);
    ASSERT_EQ(db.Run("vCount:=Records in table([Item])\rQuery([Item];[Item]name;=;\"N449\")\rvCode:=[Item]code\r"
                     "vFound:=Records in selection([Item])"),
              0)
        << c.rebuild;
    EXPECT_EQ(db.Number("vOK"), 0) << c.rebuild;
    EXPECT_EQ(db.Number("vCount"), 450) << c.rebuild;
    EXPECT_EQ(db.Number("vFound"), 1) << c.rebuild;
    EXPECT_EQ(db.Number("vCode"), 449) << c.rebuild;
    ASSERT_FALSE(sSeen.empty()) << c.rebuild;
    for (int seen : sSeen) EXPECT_EQ(seen, c.during) << c.rebuild;
    EXPECT_EQ(CountIEFileIndexes(dataFile), 2) << c.rebuild;
  }
}

// A form of [Item] "In" whose validation runs the method (its text escaped for JSON).
std::string IEValidationForm(const std::string& method) {
  return R"({"name": "In", "type": 1, "events": ["validate"], "method": ")" + method + R"(", "pages": [{"objects": []}]})";
}

// Five items to import through the form "In" in replace mode, and an error method that counts.
void PrepareIEValidationImport(DatabaseCommandRunner& db) {
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+1"));
  WriteIEEngineFile(fs::path(db.Folder()) / "items.txt", "1\ta\r\n2\tb\r\n3\tc\r\n4\td\r\n5\te\r\n");
  db.SetText("vIn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" table_no=\"1\" "
                    "import_mode=\"replace\" form_name=\"In\"/>");
}

// A form's validation refuses a record by Reject or Cancel: it is not saved nor selected and the
// import goes on; Accept changes nothing. An error its method raises that the error method handles does not refuse the
// record; one that aborts the process stops the import, that record not saved.
TEST(ImportExportFormColumns, ARecordTheValidationRefusesIsNotSaved) {
  const char* method =
      R"(If (Form event code=3)\r  vChecks:=vChecks+1\r  Case of\r  : ([Item]code=2)\r    Reject\r  : ([Item]code=3)\r    Cancel\r  : ([Item]code=5)\r    Accept\r  : ([Item]code=vFaulty)\r    vBad:=\"a\"*\"b\"\r  End case\rEnd if)";
  InstallFormListServices();
  DatabaseCommandRunner db(kIEItemsStructure, {{"tables/Item/forms/In.json", IEValidationForm(method)}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  PrepareIEValidationImport(db);
  struct Case {
    int faulty;
    const char* handler;
    double ok, checks, errors, count;
    const char* kept;
  } cases[] = {{0, "", 1, 5, 0, 3, "1 4 5 "}, {4, "Catch", 1, 5, 1, 3, "1 4 5 "}, {4, "", -1, 4, 0, 1, "1 "}};
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.faulty) + c.handler;
    db.Run("vChecks:=0\rvErrors:=0\rvOK:=-1\rvFaulty:=" + std::to_string(c.faulty) + "\rOn error call(\"" + c.handler +
           "\")\rImport data(\"items.txt\";vIn)\rvOK:=OK\rOn error call(\"\")");
    db.LanguageContext()->ClearAbort();
    ASSERT_EQ(db.Run("On error call(\"\")\rvSelected:=Records in selection([Item])\rvCount:=Records in table([Item])\r"
                     "Query([Item];[Item]name;=;\"a\")\rvByName:=Records in selection([Item])\rAll records([Item])\r"
                     "Order by([Item];[Item]code;>)\rSelection to array([Item]code;aCodes)\rvKept:=\"\"\r"
                     "For ($i;1;Size of array(aCodes))\r  vKept:=vKept+String(aCodes{$i})+\" \"\rEnd for"),
              0)
        << label;
    // The plain index dropped for the run is back, an abort included.
    EXPECT_EQ(CountIEFileIndexes((fs::path(db.Folder()) / "Test.QZD").string()), 2) << label;
    EXPECT_EQ(db.Number("vByName"), 1) << label;
    EXPECT_EQ(db.Number("vSelected"), c.count) << label;
    EXPECT_EQ(db.Number("vOK"), c.ok) << label;
    EXPECT_EQ(db.Number("vChecks"), c.checks) << label;
    EXPECT_EQ(db.Number("vErrors"), c.errors) << label;
    EXPECT_EQ(db.Number("vCount"), c.count) << label;
    EXPECT_EQ(db.Text("vKept"), c.kept) << label;
  }
}

// A validation that loads another record of the table (a query) leaves the imported record
// unsaved: the other record is neither saved in its place nor selected, and the import fails.
TEST(ImportExportFormColumns, AValidationThatLoadsAnotherRecordSavesNeither) {
  const char* method =
      R"(If (Form event code=3)\r  If ([Item]code=3)\r    Query([Item];[Item]code;=;1)\r    [Item]note:=\"moved\"\r  End if\rEnd if)";
  InstallFormListServices();
  DatabaseCommandRunner db(kIEItemsStructure, {{"tables/Item/forms/In.json", IEValidationForm(method)}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  PrepareIEValidationImport(db);
  db.Run("vErrors:=0\rOn error call(\"Catch\")\rImport data(\"items.txt\";vIn)\rvOK:=OK\rOn error call(\"\")");
  ASSERT_EQ(db.Run("vSelected:=Records in selection([Item])\rvCount:=Records in table([Item])\r"
                   "Query([Item];[Item]code;=;1)\rvNote:=[Item]note\rQuery([Item];[Item]code;=;3)\r"
                   "vThree:=Records in selection([Item])"),
            0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_GE(db.Number("vErrors"), 1);
  EXPECT_EQ(db.Number("vCount"), 4);
  EXPECT_EQ(db.Text("vNote"), "");
  EXPECT_EQ(db.Number("vThree"), 0);
  // The query left record 1 selected; then 4 and 5 came.
  EXPECT_EQ(db.Number("vSelected"), 3);
}

// Indexes are rebuilt only when the file brings a good part of the table: five records into a
// table of a hundred keep both indexes throughout.
TEST(ImportExportIndexes, ASmallImportKeepsTheIndexes) {
  DatabaseCommandRunner db(kIEItemsStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  std::string many, few;
  for (int i = 1; i <= 100; ++i) many += std::to_string(i) + "\tN" + std::to_string(i) + "\r\n";
  for (int i = 101; i <= 105; ++i) few += std::to_string(i) + "\tN" + std::to_string(i) + "\r\n";
  WriteIEEngineFile(fs::path(db.Folder()) / "many.txt", many);
  WriteIEEngineFile(fs::path(db.Folder()) / "few.txt", few);
  db.SetText("vIn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" table_no=\"1\" "
                    "rebuild_indexes=\"true\"/>");
  ASSERT_EQ(db.Run("Import data(\"many.txt\";vIn)\rvOK1:=OK"), 0);
  static std::string sDataFile;
  static std::vector<int> sSeen;
  sDataFile = (fs::path(db.Folder()) / "Test.QZD").string();
  sSeen.clear();
  SetProcessYieldHook([] { sSeen.push_back(CountIEFileIndexes(sDataFile)); });
  db.Run("Import data(\"few.txt\";vIn)\rvOK2:=OK");
  SetProcessYieldHook(nullptr);
  ASSERT_EQ(db.Run("vCount:=Records in table([Item])"), 0);
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCount"), 105);
  ASSERT_FALSE(sSeen.empty());
  for (int seen : sSeen) EXPECT_EQ(seen, 2);
}

const char* const kIEAuditedStructure = R"(<base name="Audit" uuid="5A1E0C0DE0000000000000000000E1E7">
  <table name="Entry"><table_extra trigger_insert="true"/><field name="code" type="4"/>
    <field name="name" type="10" limiting_length="20"/></table>
  <table name="Plain"><field name="code" type="4"/><field name="name" type="10" limiting_length="20"/></table>
  <index name="entryName" kind="regular" type="7"><field_ref name="name"><table_ref name="Entry"/></field_ref></index>
  <index name="plainName" kind="regular" type="7"><field_ref name="name"><table_ref name="Plain"/></field_ref></index>
</base>)";

// Refuses the entry of code 3 with 7; counts what it sees.
const char* const kIEEntryTrigger = "vFired:=vFired+1\rIf ([Entry]code=3)\r  $0:=7\rEnd if\r";

// Every imported record fires the table's trigger; the one it refuses is left out, the import
// goes on and answers false.
TEST(ImportExportTriggers, EachImportedRecordFiresTheTriggerAndARefusalFailsThatRecord) {
  DatabaseCommandRunner db(kIEAuditedStructure, {{"tables/Entry/trigger.txt", kIEEntryTrigger}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+1"));
  WriteIEEngineFile(fs::path(db.Folder()) / "entries.txt", "1\ta\r\n2\tb\r\n3\tc\r\n4\td\r\n5\te\r\n");
  db.SetText("vIn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" table_no=\"1\"/>");
  db.Run("vFired:=0\rvErrors:=0\rOn error call(\"Catch\")\rImport data(\"entries.txt\";vIn)\rvOK:=OK\r"
         "On error call(\"\")");
  ASSERT_EQ(db.Run("vSelected:=Records in selection([Entry])\rvCount:=Records in table([Entry])\r"
                   "Query([Entry];[Entry]code;=;3)\rvThree:=Records in selection([Entry])\r"
                   "Query([Entry];[Entry]code;=;5)\rvFive:=[Entry]name"),
            0);
  EXPECT_EQ(db.Number("vFired"), 5);
  EXPECT_GE(db.Number("vErrors"), 1);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Number("vCount"), 4);
  EXPECT_EQ(db.Number("vSelected"), 4);
  EXPECT_EQ(db.Number("vThree"), 0);
  EXPECT_EQ(db.Text("vFive"), "e");
}

const char* const kIEGuardedStructure = R"(<base name="Guard" uuid="5A1E0C0DE0000000000000000000E1E8">
  <table name="Kept"><table_extra trigger_delete="true"/><field name="code" type="4"/>
    <field name="name" type="10" limiting_length="20"/></table>
  <table name="Plain"><field name="code" type="4"/><field name="name" type="10" limiting_length="20"/></table>
</base>)";

// Counts the deletions it sees and refuses that of code 3, the last.
const char* const kIEKeptTrigger = "If (Trigger event=3)\r  vDeleted:=vDeleted+1\r  If ([Kept]code=3)\r    $0:=9\r  End if\rEnd if\r";

// A replace empties the table through its delete trigger, record by record: the one refused stays
// and the import says so; a table of no trigger is emptied at once, leaving no record held.
TEST(ImportExportTriggers, AReplaceDeletesThroughTheDeleteTriggerAndEmptiesAPlainTableAtOnce) {
  DatabaseCommandRunner db(kIEGuardedStructure, {{"tables/Kept/trigger.txt", kIEKeptTrigger}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+1\rLast error stack(aCodes;aParts;aTexts)\rvStack:=\"\"\r"
                                 "For ($i;1;Size of array(aTexts))\rvStack:=vStack+aParts{$i}+\" \"+String(aCodes{$i})+\" \"+aTexts{$i}+\"/\"\rEnd for"));
  WriteIEEngineFile(fs::path(db.Folder()) / "new.txt", "7\tg\r\n8\th\r\n");
  ASSERT_EQ(db.Run("For ($i;1;3)\rCreate record([Kept])\r[Kept]code:=$i\rSave record([Kept])\r"
                   "Create record([Plain])\r[Plain]code:=$i\rSave record([Plain])\rEnd for"),
            0)
      << db.ParseErrors();
  for (const char* table : {"1", "2"}) {
    SCOPED_TRACE(table);
    const bool guarded = std::string(table) == "1";
    db.SetText("vIn", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" "
                                  "table_no=\"") + table + "\" import_mode=\"replace\"/>");
    db.Run("vDeleted:=0\rvErrors:=0\rOn error call(\"Catch\")\rImport data(\"new.txt\";vIn)\rvOK:=OK\rOn error call(\"\")\r"
           "vKept:=Records in table([Kept])\rvPlain:=Records in table([Plain])\rvHeld:=Records in set(\"LockedSet\")");
    EXPECT_EQ(db.Number("vDeleted"), guarded ? 3 : 0);
    EXPECT_EQ(db.Number("vOK"), guarded ? 0 : 1);
    EXPECT_EQ(db.Number("vErrors") > 0, guarded);
    EXPECT_EQ(db.Number(guarded ? "vKept" : "vPlain"), guarded ? 3 : 2);
    EXPECT_EQ(db.Number("vHeld"), guarded ? 1 : 0);
    if (!guarded) continue;
    // The record is no other process's: the trigger's refusal says why it stays, with its number.
    const std::string stack = db.Text("vStack");
    EXPECT_NE(stack.find("1 record of [Kept] could not be replaced: the table's trigger refused to delete it "
                         "(answering 9); it is in LockedSet"),
              std::string::npos)
        << stack;
    EXPECT_NE(stack.find("QZRT 9 The trigger of table Kept refused the deletion, answering 9."), std::string::npos)
        << stack;
    EXPECT_EQ(stack.find("another process"), std::string::npos) << stack;
  }
}

// A data file that cannot grow (a full disk: here, a file size limit) stops the import at its first
// failed write, with one error that says where and OK=0: each record, or each buffer of records,
// was tried and failed in turn. What was written before stays, as after a cancel: record by record
// (a trigger on new records) the records before; a buffer at a time, the buffers committed.
TEST(ImportExportTriggers, AFullDiskStopsTheImportAtItsFirstFailedWrite) {
  DatabaseCommandRunner db(kIEAuditedStructure, {{"tables/Entry/trigger.txt", kIEEntryTrigger}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+1\rLast error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvText:=vText+aTexts{$i}+\"/\"\rEnd for"));
  std::string bytes;
  for (int i = 10; i < 1010; ++i) bytes += std::to_string(i) + "\tN" + std::to_string(i) + "\r\n";
  WriteIEEngineFile(fs::path(db.Folder()) / "many.txt", bytes);
  for (const char* name : {"Entry", "Plain"}) {
    SCOPED_TRACE(name);
    const std::string table = std::string(name) == "Entry" ? "1" : "2";
    db.SetText("vIn", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" table_no=\"" +
                          table + "\"/>");
    // A first run to be kept whole.
    ASSERT_EQ(db.Run("vFired:=0\rImport data(\"many.txt\";vIn)\rvOK:=OK"), 0);
    ASSERT_EQ(db.Number("vOK"), 1);
    // No file grows past the data file's size now: the log of the next writes cannot.
    std::error_code ec;
    const auto size = fs::file_size(fs::path(db.Folder()) / "Test.QZD", ec);
    ASSERT_FALSE(ec);
    {
      storex_test::StFileSizeLimit limit{rlim_t(size)};
      ASSERT_TRUE(limit.IsApplied());
      db.Run("vErrors:=0\rvText:=\"\"\rOn error call(\"Catch\")\rImport data(\"many.txt\";vIn)\rvOK:=OK\r"
             "On error call(\"\")\rvCount:=Records in table([" + std::string(name) + "])");
    }
    const std::string text = db.Text("vText");
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_EQ(db.Number("vErrors"), 1) << text;
    // The error of the file's records, once, after the database's own.
    size_t at = text.find("The records of ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("many.txt could not be written into the data file from record ", at), std::string::npos) << text;
    EXPECT_EQ(text.find("The records of ", at + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("many.txt)"), std::string::npos) << text;
    // The first run whole, and of the second only what the error says it kept.
    const size_t kept = text.find("keeping the ", at);
    ASSERT_NE(kept, std::string::npos) << text;
    EXPECT_EQ(db.Number("vCount"), 1000 + std::atoi(text.c_str() + kept + 12)) << text;
  }
}

// A cancel keeps what was stored before it, every record whole: record by record (a trigger on
// new records), the records before the cancel; a buffer at a time, the buffers committed.
TEST(ImportExportTriggers, ACancelWithinABufferKeepsWholeRecordsOnly) {
  DatabaseCommandRunner db(kIEAuditedStructure, {{"tables/Entry/trigger.txt", kIEEntryTrigger}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  std::string bytes;
  for (int i = 10; i < 460; ++i) bytes += std::to_string(i) + "\tN" + std::to_string(i) + "\r\n";
  WriteIEEngineFile(fs::path(db.Folder()) / "many.txt", bytes);
  struct Case {
    const char* table;
    int cancelAt;
    double kept;
  } cases[] = {{"1", 7, 7}, {"2", 1, 200}};
  static int sYields = 0;
  static int sCancelAt = 0;
  static std::string sDataFile;
  static std::vector<int> sSeen;
  sDataFile = (fs::path(db.Folder()) / "Test.QZD").string();
  for (const Case& c : cases) {
    const std::string name = std::string(c.table) == "1" ? "Entry" : "Plain";
    db.SetText("vIn", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"text\" "
                                  "table_no=\"") + c.table + "\"/>");
    sYields = 0;
    sCancelAt = c.cancelAt;
    sSeen.clear();
    SetProcessYieldHook([] {
      sSeen.push_back(CountIEFileIndexes(sDataFile));
      if (++sYields == sCancelAt) CancelIEProgress();
    });
    db.Run("Import data(\"many.txt\";vIn)\rvOK:=OK");
    SetProcessYieldHook(nullptr);
    // The run's own index was dropped while the records went in, and is back after the cancel.
    ASSERT_FALSE(sSeen.empty()) << name;
    EXPECT_EQ(sSeen.front(), 1) << name;
    EXPECT_EQ(CountIEFileIndexes(sDataFile), 2) << name;
    ASSERT_EQ(db.Run("vLevel:=Transaction level\rvSelected:=Records in selection([" + name + "])\rvCount:=Records in table([" +
                     name + "])\rQuery([" + name + "];[" + name + "]name;=;\"\")\rvEmpty:=Records in selection([" + name +
                     "])\rQuery([" + name + "];[" + name + "]code;=;" + std::to_string(10 + int(c.kept) - 1) +
                     ")\rvLast:=[" + name + "]name\rQuery([" + name + "];[" + name + "]name;=;\"N12\")\rvByName:=Records in selection([" +
                     name + "])"),
              0)
        << name;
    EXPECT_EQ(db.Number("vByName"), 1) << name;
    EXPECT_EQ(db.Number("vOK"), 1) << name;
    EXPECT_EQ(db.Number("vLevel"), 0) << name;
    EXPECT_EQ(db.Number("vCount"), c.kept) << name;
    EXPECT_EQ(db.Number("vSelected"), c.kept) << name;
    EXPECT_EQ(db.Number("vEmpty"), 0) << name;
    EXPECT_EQ(db.Text("vLast"), "N" + std::to_string(10 + int(c.kept) - 1)) << name;
  }
}

// --- XML -------------------------------------------------------------------------------------

class XMLFormatTest : public ImportExportEngineTest {
 protected:
  // An export of [Person] by the engine with the columns renamed as given (empty: kept).
  std::string ExportPeopleXML(const std::string& name, const std::vector<std::string>& titles, bool indent = true,
                              const std::string& encoding = "UTF-8") {
    IE_Settings settings(1, false);
    settings.fWithIndentation = indent;
    settings.fEncoding = nexa::VString(encoding);
    EXPECT_TRUE(settings.CreateEngineForFormat(db.LanguageContext(), nexa::VString((folder / name).string()), kIE_XML));
    settings.AddAllTableFieldsToExport(db.LanguageContext());
    auto& columns = settings.GetExportColumns();
    for (size_t i = 0; i < titles.size() && i < columns.size(); ++i)
      if (!titles[i].empty()) columns[i]->SetTitle(nexa::VString(titles[i]));
    EXPECT_TRUE(settings.GetEngine()->Export());
    return ReadIEEngineFile(folder / name);
  }
};

TEST_F(XMLFormatTest, RecordsAreWrittenByteForByte) {
  StorePeople(2);
  db.SetBytes("vBlob", std::string("\x00\x01<&", 4));
  ASSERT_EQ(db.Run("Query([Person];[Person]age;=;2)\r[Person]name:=\"<b> & \"+Character(34)+\"c\"+Character(1)\r"
                   "[Person]data:=vBlob\rSave record([Person])\rAll records([Person])\rOrder by([Person];[Person]age;>)"),
            0)
      << db.ParseErrors();
  std::string fields;
  for (int f = 1; f <= 6; ++f) fields += "<field table_no=\"1\" field_no=\"" + std::to_string(f) + "\"/>";
  db.SetText("vOut", Settings("XML", "1", "", fields));
  ASSERT_EQ(db.Run("Export data(\"people.xml\";vOut)\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(ReadIEEngineFile(folder / "people.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<!--Records exported by QzDeskrun-->\r\n"
            "<Root>\r\n"
            "<Person>\r\n"
            "\t\t<name>P 1</name>\r\n"
            "\t\t<age>1</age>\r\n"
            "\t\t<score>0.25</score>\r\n"
            "\t\t<born>2024-03-08</born>\r\n"
            "\t\t<member>false</member>\r\n"
            "\t\t<data></data>\r\n"
            "\t</Person>\r\n"
            "<Person>\r\n"
            "\t\t<name>&lt;b&gt; &amp; \"c </name>\r\n"
            "\t\t<age>2</age>\r\n"
            "\t\t<score>0.5</score>\r\n"
            "\t\t<born>2024-03-09</born>\r\n"
            "\t\t<member>true</member>\r\n"
            "\t\t<data>AAE8Jg==</data>\r\n"
            "\t</Person>\r\n"
            "</Root>\r\n");
}

TEST_F(XMLFormatTest, ElementNamesAreMadeValidAndLayoutFollowsTheSettings) {
  StorePeople(1);
  const std::string xml = ExportPeopleXML("names.xml", {"a b", "xmlX", "a<b", "XmLy", "9lives"}, false);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--Records exported by QzDeskrun--><Root><Person>"
            "<a_b>P 1</a_b><_xmlX>1</_xmlX><Field_3>0.25</Field_3><_XmLy>2024-03-08</_XmLy>"
            "<_9lives>false</_9lives></Person></Root>");
  // UTF-16: the mark FF FE, then little-endian units; a set without the character gets a reference.
  ASSERT_EQ(db.Run("All records([Person])\r[Person]name:=\"\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\"\rSave record([Person])"), 0);
  const std::string utf16 = ExportPeopleXML("wide.xml", {}, true, "UTF-16");
  ASSERT_GE(utf16.size(), 6u);
  EXPECT_EQ(utf16.substr(0, 6), std::string("\xFF\xFE<\0?\0", 6));
  const std::string latin = ExportPeopleXML("latin.xml", {}, true, "ISO-8859-1");
  EXPECT_NE(latin.find("encoding=\"ISO-8859-1\""), std::string::npos);
  EXPECT_NE(latin.find("<name>\xE9&#8364;&#20013;</name>"), std::string::npos) << latin;
  // Both read back to the same name.
  for (const char* name : {"wide.xml", "latin.xml"}) {
    db.SetText("vIn", Settings("XML", "2", "import_mode=\"replace\""));
    EXPECT_EQ(db.Run(std::string("Import data(\"") + name + "\";vIn)\rvOK:=OK\rAll records([Copy])\rvName:=[Copy]name"), 0);
    EXPECT_EQ(db.Number("vOK"), 1) << name;
    EXPECT_EQ(db.Text("vName"), "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD") << name;
  }
}

TEST_F(XMLFormatTest, AValuesCarriageReturnsComeBackAsTheyWere) {
  // A reader takes a carriage return written as it is for a line feed.
  ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=\"a\"+Character(13)+\"b\"+Character(13)+Character(10)+"
                   "\"c\"+Character(10)+\"d\"\r[Person]age:=1\rSave record([Person])\rAll records([Person])"),
            0)
      << db.ParseErrors();
  db.SetText("vOut", Settings("XML", "1", "", "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"));
  db.SetText("vIn", Settings("XML", "2", "", "<field table_no=\"2\" field_no=\"1\"/><field table_no=\"2\" field_no=\"2\"/>"));
  ASSERT_EQ(db.Run("Export data(\"lines.xml\";vOut)\rvOK1:=OK\rImport data(\"lines.xml\";vIn)\rvOK2:=OK\r"
                   "All records([Copy])\rvName:=[Copy]name"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Text("vName"), "a\rb\r\nc\nd");
  const std::string xml = ReadIEEngineFile(folder / "lines.xml");
  EXPECT_NE(xml.find("<name>a&#13;b&#13;\nc\nd</name>"), std::string::npos) << xml;
  EXPECT_EQ(RunIEPeer("cd '" + folder.string() + "' && xmllint --noout lines.xml 2>&1 && echo valid"), "valid\n");
}

TEST_F(XMLFormatTest, GoesOutAndComesBackAndXmllintValidatesTheDTD) {
  StorePeople(3);
  db.SetText("vOut", Settings("XML", "1", "", "<xml_settings export_dtd_mode=\"generate-outside\"/>"));
  db.SetText("vInside", Settings("XML", "1", "", "<xml_settings export_dtd_mode=\"generate-inside\"/>"));
  db.SetText("vIn", Settings("XML", "2", ""));
  ASSERT_EQ(db.Run("Export data(\"people.xml\";vOut)\rvOK1:=OK\rExport data(\"inside.xml\";vInside)\r"
                   "Import data(\"people.xml\";vIn)\rvOK2:=OK\rvCount:=Records in table([Copy])"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Number("vCount"), 3);
  ExpectSecondPersonCopied();
  const std::string xml = ReadIEEngineFile(folder / "people.xml");
  EXPECT_NE(xml.find("<!DOCTYPE Root SYSTEM \"people.dtd\">\r\n<Root>"), std::string::npos) << xml;
  EXPECT_EQ(ReadIEEngineFile(folder / "people.dtd"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<!--Elements of the records exported by QzDeskrun-->\r\n"
            "<!ELEMENT name (#PCDATA)>\r\n<!ELEMENT age (#PCDATA)>\r\n<!ELEMENT score (#PCDATA)>\r\n"
            "<!ELEMENT born (#PCDATA)>\r\n<!ELEMENT member (#PCDATA)>\r\n"
            "<!ELEMENT Person (name?, age?, score?, born?, member?)>\r\n<!ELEMENT Root (Person*)>\r\n");
  EXPECT_EQ(RunIEPeer("cd '" + folder.string() + "' && xmllint --noout --dtdvalid people.dtd people.xml 2>&1 && "
                      "xmllint --noout --valid inside.xml 2>&1 && echo valid"),
            "valid\n");
  // The peer writes the document again in another encoding, without the declaration's line ends;
  // the engine reads what it wrote.
  ASSERT_EQ(RunIEPeer("cd '" + folder.string() + "' && xmllint --encode ISO-8859-1 --noblanks inside.xml > peer.xml && echo ok"),
            "ok\n");
  db.SetText("vIn", Settings("XML", "2", "import_mode=\"replace\""));
  ASSERT_EQ(db.Run("Import data(\"peer.xml\";vIn)\rvOK:=OK\rvCount:=Records in table([Copy])\r"
                   "Query([Copy];[Copy]age;=;3)\rvName:=[Copy]name\rvScore:=[Copy]score"),
            0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(db.Number("vCount"), 3);
  EXPECT_EQ(db.Text("vName"), "P 3");
  EXPECT_EQ(db.Number("vScore"), 0.75);
}

TEST_F(XMLFormatTest, ResultDocumentsImportTheirRowsAndNothingIsFetched) {
  WriteIEEngineFile(folder / "result.xml",
                    "<?xml version=\"1.0\"?><FMPDSORESULT><ERRORCODE>0</ERRORCODE><DATABASE>x</DATABASE>"
                    "<ROW id=\"1\"><name>R1</name><age>1</age></ROW>"
                    "<ROW><name>R<i>ignored</i>2</name><age>2</age><more>x</more></ROW></FMPDSORESULT>");
  WriteIEEngineFile(folder / "secret.txt", "SECRET");
  WriteIEEngineFile(folder / "entity.xml",
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE Root SYSTEM \"http://127.0.0.1:1/none.dtd\" [<!ENTITY x SYSTEM \"file://" +
                        (folder / "secret.txt").string() + "\">]>\n<Root><P><name>a&x;b</name><age>7</age></P></Root>");
  db.SetText("vIn", Settings("XML", "2", "import_mode=\"replace\""));
  ASSERT_EQ(db.Run("Import data(\"result.xml\";vIn)\rvOK1:=OK\rvCount1:=Records in table([Copy])\r"
                   "Query([Copy];[Copy]age;=;2)\rvName1:=[Copy]name\r"
                   "Import data(\"entity.xml\";vIn)\rvOK2:=OK\rAll records([Copy])\rvName2:=[Copy]name\rvAge2:=[Copy]age"),
            0);
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(db.Number("vCount1"), 2);
  EXPECT_EQ(db.Text("vName1"), "R2");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_EQ(db.Text("vName2"), "ab");
  EXPECT_EQ(db.Number("vAge2"), 7);
}

TEST_F(XMLFormatTest, AnalysisTakesTheFirstRecordsElements) {
  WriteIEEngineFile(folder / "first.xml", "<?xml version=\"1.0\"?><Root><P><name>" + std::string(300, 'x') +
                                              "</name><n>12.5</n><d>2024-01-31</d></P><P><name>b</name></P></Root>");
  IE_Settings settings(2, true);
  ASSERT_TRUE(settings.SetImportFile(db.LanguageContext(), nexa::VString((folder / "first.xml").string()), false));
  EXPECT_EQ(settings.GetFormat(), kIE_XML);
  auto& columns = settings.GetImportColumns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0]->GetTitle().ToUTF8(), "name");
  EXPECT_EQ(columns[0]->GetKind(), VT_TEXT);
  EXPECT_EQ(columns[1]->GetKind(), VT_REAL);
  EXPECT_EQ(settings.GetEngine()->GetRecordCount(), 2);
}

TEST_F(XMLFormatTest, DetectionAndBadDocuments) {
  WriteIEEngineFile(folder / "doc.txt", "<?xml version=\"1.0\"?><Root><P><name>a</name></P></Root>");
  WriteIEEngineFile(folder / "nodecl.txt", "<Root><P><name>a</name></P></Root>");
  IE_Settings xml(2, true);
  ASSERT_TRUE(xml.SetImportFile(db.LanguageContext(), nexa::VString((folder / "doc.txt").string()), false));
  EXPECT_EQ(xml.GetFormat(), kIE_XML);
  IE_Settings text(2, true);
  ASSERT_TRUE(text.SetImportFile(db.LanguageContext(), nexa::VString((folder / "nodecl.txt").string()), false));
  EXPECT_EQ(text.GetFormat(), kIE_Text);
  // Truncated, nested past the limit, entities multiplying: refused with an error, the table kept.
  std::string deep = "<?xml version=\"1.0\"?>\n<Root>";
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + char(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>\n<Root><P><name>&j;</name></P></Root>";
  const std::string bad[] = {"<?xml version=\"1.0\"?>\n<Root><P><name>a</name></P>\n<P><name>b</na", deep, laughs};
  ASSERT_EQ(db.Run("Create record([Copy])\r[Copy]name:=\"kept\"\rSave record([Copy])"), 0);
  for (const std::string& bytes : bad) {
    WriteIEEngineFile(folder / "bad.xml", bytes);
    db.SetText("vIn", Settings("XML", "2", ""));
    EXPECT_NE(db.Run("Import data(\"bad.xml\";vIn)\rvOK:=OK"), 0) << bytes.substr(0, 80);
    ASSERT_EQ(db.Run("vCount:=Records in table([Copy])"), 0);
    EXPECT_EQ(db.Number("vCount"), 1);
  }
}

TEST_F(XMLFormatTest, AStyleSheetIsAppliedToTheWrittenFileOrReferenced) {
  StorePeople(2);
  WriteIEEngineFile(folder / "names.xsl",
                    "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"text\"/>"
                    "<xsl:template match=\"/\"><xsl:for-each select=\"Root/Person\"><xsl:value-of select=\"name\"/>;"
                    "</xsl:for-each></xsl:template></xsl:stylesheet>");
  WriteIEEngineFile(folder / "broken.xsl", "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\"");
  auto xsl = [&](const std::string& mode, const std::string& name) {
    return Settings("XML", "1", "", "<xml_settings export_xsl_mode=\"" + mode + "\" export_xsl_name=\"" + name + "\"/>");
  };
  db.SetText("vApply", xsl("apply", "names.xsl"));
  db.SetText("vReference", xsl("reference", "a&amp;b.xsl"));
  db.SetText("vMissing", xsl("apply", "none.xsl"));
  db.SetText("vBroken", xsl("apply", "broken.xsl"));
  ASSERT_EQ(db.Run("Export data(\"applied.xml\";vApply)\rvOK1:=OK\rExport data(\"referenced.xml\";vReference)\r"
                   "vOK2:=OK\rExport data(\"missing.xml\";vMissing)\rvOK3:=OK"),
            0)
      << db.ParseErrors();
  EXPECT_EQ(db.Number("vOK1"), 1);
  EXPECT_EQ(ReadIEEngineFile(folder / "applied.xml"), "P 1;P 2;");
  EXPECT_EQ(db.Number("vOK2"), 1);
  EXPECT_NE(ReadIEEngineFile(folder / "referenced.xml")
                .find("-->\r\n<?xml-stylesheet type=\"text/xsl\" href=\"a&amp;b.xsl\"?>\r\n<Root>"),
            std::string::npos);
  // A style sheet that is not there leaves the document as written.
  EXPECT_EQ(db.Number("vOK3"), 1);
  EXPECT_EQ(ReadIEEngineFile(folder / "missing.xml").substr(0, 5), "<?xml");
  // One that fails is an error, and the document stays untransformed.
  EXPECT_NE(db.Run("Export data(\"broken.xml\";vBroken)"), 0);
  EXPECT_EQ(ReadIEEngineFile(folder / "broken.xml").substr(0, 5), "<?xml");
}

}  // namespace
