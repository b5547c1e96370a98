// Files that once came back changed, or were reported as read when they were not: fixed-length
// text with characters of several bytes, values wider than their column, line ends inside values,
// long first lines, bytes outside the character set, cut DIF files and dates that are no dates.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/ImportExportSettings.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "data/ImportExportEngine.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "database/VDBTableContext.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"

namespace {

namespace fs = std::filesystem;

const char* const kFaultsStructure = R"(<base name="Faults" uuid="5A1E0C0DE0000000000000000000E174">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="born" type="8"/><field name="note" type="14"/></table>
  <table name="Copy"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="born" type="8"/><field name="note" type="14"/></table>
  <table name="Kinds"><field name="name" type="10" limiting_length="40"/><field name="amount" type="6"/>
    <field name="when" type="8"/><field name="flag" type="1"/></table>
  <table name="T"><field name="a" type="10" limiting_length="80"/><field name="n" type="4"/><field name="r" type="6"/>
    <field name="d" type="8"/><field name="t" type="9"/><field name="b" type="1"/><field name="x" type="14"/></table>
</base>)";

std::string ReadFaultsFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFaultsFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class ImportExportFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    folder = fs::path(db.Folder());
  }
  std::string Settings(const std::string& format, const std::string& table, const std::string& extra,
                       const std::string& inner = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings-import-export format=\"" + format +
           "\" table_no=\"" + table + "\" " + extra + ">" + inner + "</settings-import-export>";
  }
  // One person stored: the language expressions of its name, age and birth date.
  void StorePerson(const std::string& name, const std::string& age = "1", const std::string& born = "!2024-03-07!") {
    ASSERT_EQ(db.Run("Create record([Person])\r[Person]name:=" + name + "\r[Person]age:=" + age + "\r[Person]born:=" +
                     born + "\rSave record([Person])\rAll records([Person])"),
              0)
        << db.ParseErrors();
  }
  // Imports or exports the file of the folder with the settings document as the commands do:
  // whether it answered OK, the errors it raised (their numbers and texts) in errorCode and
  // errorText.
  double Run(bool import, const std::string& file, const std::string& settings) {
    nexa::VTask::GetCurrent()->FlushErrors();
    const nexa::VString xml(settings.c_str());
    nexa::VRefPtr<nexa::VValueBag> bag = ImportExportSettingsFromXML(&xml, nullptr);
    EXPECT_TRUE(bag) << settings;
    nexa::VString path, message;
    const std::string at = (folder / file).string();
    // Outside a method, the errors are shown on standard error as they are raised.
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const bool ok = import ? ImportDocumentWithSettings(db.LanguageContext(), at, bag.Get(), false, path, message)
                           : ExportDocumentWithSettings(db.LanguageContext(), at, bag.Get(), false, path, message);
    errorText = ::testing::internal::GetCapturedStdout();
    errorText += ::testing::internal::GetCapturedStderr() + message.ToUTF8();
    errorCode = 0;
    const size_t number = errorText.find("Error ");
    if (number != std::string::npos) errorCode = std::atoi(errorText.c_str() + number + 6);
    nexa::VTask::GetCurrent()->FlushErrors();
    return ok ? 1 : 0;
  }
  double Import(const std::string& file, const std::string& settings) { return Run(true, file, settings); }
  double Export(const std::string& file, const std::string& settings) { return Run(false, file, settings); }
  int errorCode = 0;
  std::string errorText, in, out;
  // [Copy]'s records in the order of their ages as "name|age|born" lines, born as yyyy-mm-dd.
  std::string CopyRows() {
    db.Run("All records([Copy])\rOrder by([Copy];[Copy]age;>)\rvRows:=\"\"\rFor ($i;1;Records in selection([Copy]))\r"
           "vRows:=vRows+[Copy]name+\"|\"+String([Copy]age)+\"|\"+String(Year of([Copy]born))+\"-\"+"
           "String(Month of([Copy]born))+\"-\"+String(Day of([Copy]born))+Character(10)\rNext record([Copy])\rEnd for");
    return db.Text("vRows");
  }
  DatabaseCommandRunner db{kFaultsStructure};
  fs::path folder;
};

const char* const kFixedOut =
    "<text_settings delimiter_field=\"\"/><field table_no=\"1\" field_no=\"1\" fixed_size=\"12\"/>"
    "<field table_no=\"1\" field_no=\"2\" fixed_size=\"11\"/><field table_no=\"1\" field_no=\"3\" fixed_size=\"10\"/>";
const char* const kFixedIn =
    "<text_settings delimiter_field=\"\"/><field table_no=\"2\" field_no=\"1\" fixed_size=\"12\"/>"
    "<field table_no=\"2\" field_no=\"2\" fixed_size=\"11\"/><field table_no=\"2\" field_no=\"3\" fixed_size=\"10\"/>";

// Widths count the file's units: bytes in UTF-8, on both sides.
TEST_F(ImportExportFaults, FixedLengthUTF8WithCharactersOfSeveralBytesComesBack) {
  StorePerson("\"Åland\"", "1");
  StorePerson("\"中文 Москва\"", "2");
  StorePerson("\"plain\"", "3");
  StorePerson("\"Zoë\"", "4");
  out = (Settings("fixed-text", "1", "encoding=\"UTF-8\"", kFixedOut));
  in = (Settings("fixed-text", "2", "encoding=\"UTF-8\" import_mode=\"replace\"", kFixedIn));
  ASSERT_EQ(Export("fixed.txt", out), 1) << errorText;
  const std::string bytes = ReadFaultsFile(folder / "fixed.txt");
  // 12 bytes: "Åland" is 6 and 6 spaces; "中文 Москва" is 3+3+1+12 = 19 bytes, cut at a whole
  // character within 12, and one space.
  EXPECT_EQ(bytes.substr(0, 23), "\xC3\x85land      1          ") << bytes;
  EXPECT_NE(bytes.find("\n中文 Мо 2          "), std::string::npos) << bytes;
  EXPECT_EQ(Import("fixed.txt", in), 1) << errorText;
  EXPECT_EQ(CopyRows(), "Åland|1|2024-3-7\n中文 Мо|2|2024-3-7\nplain|3|2024-3-7\nZoë|4|2024-3-7\n");
}

// A date or a number cut to its column reads back as another value: it is an error naming the
// field and the record, and never written cut. Texts are still cut.
TEST_F(ImportExportFaults, FixedLengthValuesWiderThanTheirColumnAreErrorsNotOtherValues) {
  struct Case {
    const char* age;
    const char* born;
    const char* widths;  // of name, age, born
    const char* field;   // named by the error; empty: none
  } cases[] = {
      {"-2147483647", "!1900-01-01!", "4 11 10", ""},
      {"-2147483647", "!1900-01-01!", "4 10 10", "age"},
      {"5", "!1900-01-01!", "4 3 8", "born"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db.Run("All records([Person])\rDelete selection([Person])"), 0);
    StorePerson("\"A long name\"", c.age, c.born);
    std::istringstream widths(c.widths);
    int name = 0, age = 0, born = 0;
    widths >> name >> age >> born;
    const std::string fields = "<text_settings delimiter_field=\"\"/><field table_no=\"1\" field_no=\"1\" fixed_size=\"" +
                               std::to_string(name) + "\"/><field table_no=\"1\" field_no=\"2\" fixed_size=\"" +
                               std::to_string(age) + "\"/><field table_no=\"1\" field_no=\"3\" fixed_size=\"" +
                               std::to_string(born) + "\"/>";
    out = (Settings("fixed-text", "1", "encoding=\"UTF-8\"", fields));
    const double ok = Export("wide.txt", out);
    const std::string bytes = ReadFaultsFile(folder / "wide.txt");
    if (*c.field == 0) {
      EXPECT_EQ(ok, 1) << c.widths << " " << errorText;
      EXPECT_NE(bytes.find("A lo-2147483647"), std::string::npos) << bytes;
      continue;
    }
    EXPECT_EQ(ok, 0) << c.widths;
    EXPECT_EQ(double(errorCode), 255) << c.widths;
    const std::string text = errorText;
    EXPECT_NE(text.find(c.field), std::string::npos) << text;
    EXPECT_NE(text.find("record 1"), std::string::npos) << text;
    // Neither -214748364 nor 01/01/19.
    EXPECT_EQ(bytes.find("-214748364 "), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("/19\r"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("/19 "), std::string::npos) << bytes;
  }
}

// The default widths hold every date and every longint.
TEST_F(ImportExportFaults, FixedLengthDefaultWidthsHoldDatesAndLongints) {
  StorePerson("\"x\"", "-2147483647", "!1900-01-01!");
  out = (Settings("fixed-text", "1", "encoding=\"UTF-8\"",
                              "<text_settings delimiter_field=\"\"/><field table_no=\"1\" field_no=\"2\"/><field table_no=\"1\" field_no=\"3\"/>"));
  in = (Settings("fixed-text", "2", "encoding=\"UTF-8\"",
                 "<text_settings delimiter_field=\"\"/><field table_no=\"2\" field_no=\"2\" fixed_size=\"11\"/>"
                 "<field table_no=\"2\" field_no=\"3\" fixed_size=\"10\"/>"));
  EXPECT_EQ(Export("default.txt", out), 1) << errorText;
  EXPECT_EQ(Import("default.txt", in), 1) << errorText << ReadFaultsFile(folder / "default.txt");
  EXPECT_EQ(CopyRows(), "|-2147483647|1900-1-1\n");
}

// A year of one or two digits would be read into the century window: years outside it are
// written whole, in every text format.
TEST_F(ImportExportFaults, YearsBelowAHundredComeBackInEveryTextFormat) {
  StorePerson("\"a\"", "1", "Add to date(!2000-01-02!;-1999;0;0)");  // 1 January of year 1 is the empty date
  StorePerson("\"b\"", "2", "Add to date(!2000-02-03!;-1998;0;0)");
  StorePerson("\"c\"", "3", "Add to date(!2000-01-01!;-1980;0;0)");
  StorePerson("\"d\"", "4", "Add to date(!2000-01-01!;-1950;0;0)");
  StorePerson("\"e\"", "5", "!1850-12-31!");
  StorePerson("\"f\"", "6", "!1950-06-30!");
  for (const char* format : {"text", "fixed-text", "DIFF", "SYLK"}) {
    const bool fixed = std::string(format) == "fixed-text";
    out = Settings(format, "1", "encoding=\"UTF-8\"", fixed ? kFixedOut : "");
    in = Settings(format, "2", "encoding=\"UTF-8\" import_mode=\"replace\"", fixed ? kFixedIn : "");
    ASSERT_EQ(Export("years.txt", out), 1) << format << errorText;
    ASSERT_EQ(Import("years.txt", in), 1) << format << errorText;
    EXPECT_EQ(CopyRows(), "a|1|1-1-2\nb|2|2-2-3\nc|3|20-1-1\nd|4|50-1-1\ne|5|1850-12-31\nf|6|1950-6-30\n")
        << format << "\n" << ReadFaultsFile(folder / "years.txt");
  }
}

// A lone CR or LF of a value would end the record early or be dropped: masked as in delimited text.
TEST_F(ImportExportFaults, FixedLengthLineEndsInsideValuesAreMasked) {
  StorePerson("\"a\"+Character(13)+\"b\"+Character(10)+\"c\"", "1");
  out = (Settings("fixed-text", "1", "encoding=\"UTF-8\"", kFixedOut));
  in = (Settings("fixed-text", "2", "encoding=\"UTF-8\"", kFixedIn));
  ASSERT_EQ(Export("ends.txt", out), 1);
  const std::string bytes = ReadFaultsFile(folder / "ends.txt");
  EXPECT_EQ(bytes.substr(0, 12), "a b c       ") << bytes;
  EXPECT_EQ(bytes.size(), 12u + 11 + 10 + 2);
  ASSERT_EQ(Import("ends.txt", in), 1) << errorText;
  EXPECT_EQ(CopyRows(), "a b c|1|2024-3-7\n");
}

// A file that is not fixed-length text says so.
TEST_F(ImportExportFaults, AFileThatIsNotFixedLengthIsAnErrorWithItsText) {
  WriteFaultsFile(folder / "ragged.txt", "short\r\nmuch longer line\r\nx\r\n");
  in = (Settings("fixed-text", "2", "", kFixedIn));
  EXPECT_EQ(Import("ragged.txt", in), 0);
  EXPECT_NE(double(errorCode), 0);
  EXPECT_NE(errorText.find("ragged.txt"), std::string::npos) << errorText;
}

// The line end is looked for as far as the first one, however long the first line is.
TEST_F(ImportExportFaults, ALongFirstLineKeepsTheFileLineEnd) {
  const std::string text = std::string(70000, 'x') + "\t7\nB\t8\nC\t9\n";
  // The same lines in UTF-16 with its byte order mark, whose line end is looked for in its units.
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  for (const std::string& bytes : {text, wide}) {
    WriteFaultsFile(folder / "long.txt", bytes);
    in = (Settings("text", "2", "encoding=\"UTF-8\" import_mode=\"replace\""));
    EXPECT_EQ(Import("long.txt", in), 1) << errorText;
    EXPECT_EQ(CopyRows(), std::string(40, 'x') + "|7|0-0-0\nB|8|0-0-0\nC|9|0-0-0\n") << bytes.size();
  }
}

// A record delimiter named by the settings that the file never holds, while its lines end in
// another way, is an error: the lines were taken for one record. A file of one line without any
// line end is that one record.
TEST_F(ImportExportFaults, ARecordDelimiterTheFileNeverHoldsIsAnError) {
  const std::string unix = "<text_settings delimiter_record=\"10\"/>";
  struct Case {
    const char* bytes;
    const char* platform;
    std::string inner;
    double ok;
    const char* rows;
  } cases[] = {
      {"a\nb\nc\n", "win", "", 0, ""},
      {"a\r\nb\r\n", "custom", "<text_settings delimiter_record=\"124\"/>", 0, ""},
      {"a\rb\r", "unix", unix, 0, ""},
      {"a\t1", "win", "", 1, "a|1|0-0-0\n"},
      {"a\t1\nb\t2\n", "unix", unix, 1, "a|1|0-0-0\nb|2|0-0-0\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db.Run("All records([Copy])\rDelete selection([Copy])"), 0);
    WriteFaultsFile(folder / "lines.txt", c.bytes);
    in = Settings("text", "2", std::string("encoding=\"UTF-8\" platform=\"") + c.platform + "\"", c.inner);
    EXPECT_EQ(Import("lines.txt", in), c.ok) << c.platform << " " << errorText;
    EXPECT_EQ(CopyRows(), c.rows) << c.platform;
    if (c.ok == 0) {
      EXPECT_NE(errorText.find("lines.txt"), std::string::npos) << errorText;
    }
  }
}

// The refusal of a file whose lines end otherwise than the record delimiter says which delimiter
// was looked for and what the lines end with, once: the import command analysed the file twice
// and raised the error each time. Also by the process's record delimiter, without settings.
TEST_F(ImportExportFaults, ARecordDelimiterTheFileNeverHoldsIsRefusedOnceWithItsReason) {
  ASSERT_TRUE(db.Define("Catch", "vErrors:=vErrors+1\rLast error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvText:=vText+aTexts{$i}+\"/\"\rEnd for"));
  struct Case {
    const char* bytes;
    const char* settings;  // the settings document's attributes and inner elements
    const char* record;    // without settings, the process's record delimiter
    const char* reason;
  } cases[] = {
      {"a\nb\n", "platform='custom'><text_settings delimiter_record='13'/>", "",
       "the record delimiter 13 is not in the file, whose lines end with 10"},
      {"a\r\nb\r\n", "platform='custom'><text_settings delimiter_record='124'/>", "",
       "the record delimiter 124 is not in the file, whose lines end with 13 10"},
      {"a\rb\r", "platform='unix'><text_settings delimiter_record='10'/>", "",
       "the record delimiter 10 is not in the file, whose lines end with 13"},
      {"a\nb\n", "platform='mac' import_mode='create'>", "",
       "the record delimiter 13 is not in the file, whose lines end with 10"},
      {"a\rb\r", "", "10", "the record delimiter 10 is not in the file, whose lines end with 13"},
      {"a\nb\n", "", "124", "the record delimiter 124 is not in the file, whose lines end with 10"},
  };
  for (const Case& c : cases) {
    WriteFaultsFile(folder / "ends.txt", c.bytes);
    std::string run = "vErrors:=0\rvText:=\"\"\rOn error call(\"Catch\")\r";
    if (*c.record) {
      run += std::string("RECdelimit:=") + c.record + "\rIMPORT TEXT([Copy];\"ends.txt\")\rvOK:=OK\rRECdelimit:=13\r";
    } else {
      run += std::string("vSettings:=\"<?xml version='1.0' encoding='UTF-8'?><settings-import-export format='text' table_no='2' encoding='UTF-8' ") +
             c.settings + "</settings-import-export>\"\rImport data(\"ends.txt\";vSettings)\rvOK:=OK\r";
    }
    ASSERT_EQ(db.Run(run + "On error call(\"\")"), 0) << db.ParseErrors();
    EXPECT_EQ(db.Number("vOK"), 0) << c.settings << c.record;
    EXPECT_EQ(db.Number("vErrors"), 1) << c.settings << c.record;
    EXPECT_EQ(CopyRows(), "") << c.settings << c.record;
    const std::string text = db.Text("vText");
    EXPECT_NE(text.find("ends.txt"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.settings << c.record << " " << text;
  }
}

// Bytes that are not of the file's character set become U+FFFD, and the import says how many and
// where the first was; the other fields are whole.
TEST_F(ImportExportFaults, InvalidBytesBecomeReplacementCharactersAndAreReported) {
  WriteFaultsFile(folder / "latin1.txt", "Paris\t1\r\n\xC5land Islands\t2\r\nS\xE3o Tom\xE9\t3\r\n");
  in = (Settings("text", "2", "encoding=\"UTF-8\""));
  EXPECT_EQ(Import("latin1.txt", in), 0);
  EXPECT_EQ(CopyRows(), "Paris|1|0-0-0\n\xEF\xBF\xBDland Islands|2|0-0-0\nS\xEF\xBF\xBDo Tom\xEF\xBF\xBD|3|0-0-0\n");
  const std::string text = errorText;
  EXPECT_NE(text.find("3 bytes"), std::string::npos) << text;
  EXPECT_NE(text.find("line 2"), std::string::npos) << text;
}

// An encoding that has no converter is an error before anything is imported or written.
TEST_F(ImportExportFaults, AnUnknownEncodingIsAnErrorBeforeAnything) {
  WriteFaultsFile(folder / "in.txt", "Paris\t1\r\n");
  ASSERT_EQ(db.Run("Create record([Copy])\r[Copy]name:=\"kept\"\rSave record([Copy])"), 0);
  in = (Settings("text", "2", "encoding=\"no-such-charset\" import_mode=\"replace\""));
  EXPECT_EQ(Import("in.txt", in), 0);
  EXPECT_NE(errorText.find("no-such-charset"), std::string::npos) << errorText;
  EXPECT_EQ(CopyRows(), "kept|0|0-0-0\n");
  StorePerson("\"x\"");
  out = (Settings("text", "1", "encoding=\"no-such-charset\""));
  EXPECT_EQ(Export("out.txt", out), 0);
  EXPECT_NE(errorText.find("no-such-charset"), std::string::npos) << errorText;
  EXPECT_FALSE(fs::exists(folder / "out.txt"));
}

// A DIF file cut inside its last record is an error; the whole records before it are kept.
TEST_F(ImportExportFaults, ADIFFileCutInItsLastRecordIsAnError) {
  StorePerson("\"first\"", "1");
  ASSERT_EQ(db.Run("vNote:=\"\"\rFor ($i;1;1000)\rvNote:=vNote+\"nnnnnnnnnn\"\rEnd for\r"
                   "Create record([Person])\r[Person]name:=\"second\"\r[Person]age:=2\r[Person]note:=vNote\r"
                   "Save record([Person])\rAll records([Person])\rOrder by([Person];[Person]age;>)"),
            0) << db.ParseErrors();
  out = (Settings("DIFF", "1", ""));
  ASSERT_EQ(Export("whole.dif", out), 1);
  std::string bytes = ReadFaultsFile(folder / "whole.dif");
  in = (Settings("DIFF", "2", "import_mode=\"replace\""));
  ASSERT_EQ(Import("whole.dif", in), 1) << errorText;
  const size_t note = bytes.find(std::string(100, 'n'));
  ASSERT_NE(note, std::string::npos);
  for (size_t cut : {note + 4683, bytes.find("EOD") - 2}) {
    WriteFaultsFile(folder / "cut.dif", bytes.substr(0, cut));
    EXPECT_EQ(Import("cut.dif", in), 0) << cut;
    EXPECT_EQ(double(errorCode), 255) << cut;
    EXPECT_EQ(CopyRows().substr(0, 6), "first|") << cut;
    EXPECT_NE(errorText.find("cut.dif: the file is damaged: it ends before EOD in record 2"), std::string::npos)
        << errorText;
  }
}

// A text that is no date of the calendar is refused with the record and the field named, and
// imported as the empty date; real dates of every form go in as they are.
TEST_F(ImportExportFaults, InvalidDatesAreErrorsNamingTheRecordAndFieldNotOtherDates) {
  WriteFaultsFile(folder / "dates.txt",
                  "a\t1\t2024-02-29\r\nb\t2\t2024-13-45\r\nc\t3\t2024-02-30\r\nd\t4\t31/01/2024\r\ne\t5\t01/31/2024\r\n"
                  "f\t6\t\r\n");
  in = (Settings("text", "2", "encoding=\"UTF-8\""));
  EXPECT_EQ(Import("dates.txt", in), 0);
  EXPECT_EQ(CopyRows(), "a|1|2024-2-29\nb|2|0-0-0\nc|3|0-0-0\nd|4|0-0-0\ne|5|2024-1-31\nf|6|0-0-0\n");
  const std::string text = errorText;
  EXPECT_NE(text.find("3 dates"), std::string::npos) << text;
  EXPECT_NE(text.find("2024-13-45"), std::string::npos) << text;
  EXPECT_NE(text.find("record 2"), std::string::npos) << text;
  EXPECT_NE(text.find("field born"), std::string::npos) << text;
}

// A replace that could not delete a record another process holds says so, naming how many are left,
// and imports the file all the same.
TEST_F(ImportExportFaults, AReplaceLeavingARecordAnotherProcessHoldsIsAnError) {
  ASSERT_EQ(db.Run("For ($i;1;3)\rCreate record([Copy])\r[Copy]name:=\"old\"+String($i)\r[Copy]age:=10+$i\r"
                   "Save record([Copy])\rIf ($i=2)\rvHeld:=Record number([Copy])\rEnd if\rEnd for\r"
                   "Unload record([Copy])"),
            0)
      << db.ParseErrors();
  WriteFaultsFile(folder / "new.txt", "a\t1\t2024-02-29\r\nb\t2\t2024-03-01\r\n");
  in = Settings("text", "2", "encoding=\"UTF-8\" import_mode=\"replace\"");
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "free");
    auto other = NewBaseContextForProcess(db.Database(), nullptr, nullptr);
    VDBTableContext* copy = other->GetTableContextByNumber(2, true);
    ASSERT_TRUE(copy);
    if (held) {
      ASSERT_TRUE(copy->GotoRecordNumber(nexa::sLONG(db.Number("vHeld")), 0));
    }
    EXPECT_EQ(Import("new.txt", in), held ? 0 : 1) << errorText;
    EXPECT_EQ(CopyRows(), held ? "a|1|2024-2-29\nb|2|2024-3-1\nold2|12|0-0-0\n" : "a|1|2024-2-29\nb|2|2024-3-1\n");
    if (held) {
      EXPECT_EQ(errorCode, 255) << errorText;
      EXPECT_NE(errorText.find("1 record of [Copy] held by another process"), std::string::npos) << errorText;
    } else {
      EXPECT_TRUE(errorText.empty()) << errorText;
      ASSERT_EQ(db.Run("Create record([Copy])\r[Copy]name:=\"old2\"\r[Copy]age:=12\rSave record([Copy])\r"
                       "vHeld:=Record number([Copy])\rUnload record([Copy])"),
                0);
    }
  }
}

// A text that is no value of its field's kind is counted and imported empty, never read as another
// value; an empty field is the empty value without an error; a year of four digits first is
// year-month-day, as written.
TEST_F(ImportExportFaults, TextsThatAreNoValueOfTheirKindAreCountedNotReadAsOthers) {
  WriteFaultsFile(folder / "kinds.txt",
                  "ok1\t12.5\t0008-10-26\tTrue\r\nok2\t-3\t0012-01-02\t0\r\nok3\t1e3\t0016-09-05\tFALSE\r\n"
                  "empty\t\t\t\r\nbad1\tabc\tnot a date\tmaybe\r\nbad2\t12x\t99999-01-01\t1\r\n"
                  "bad3\t1\t*\t1\r\nbad4\t1\t--\t1\r\nbad5\t1\t1/2/3/4\t1\r\nbad6\t1\t12/31/2024x\t1\r\n");
  EXPECT_EQ(Import("kinds.txt", Settings("text", "3", "encoding=\"UTF-8\"")), 0);
  db.Run("All records([Kinds])\rOrder by([Kinds];[Kinds]name;>)\rvRows:=\"\"\rFor ($i;1;Records in selection([Kinds]))\r"
         "vRows:=vRows+[Kinds]name+\"|\"+String([Kinds]amount)+\"|\"+String(Year of([Kinds]when))+\"-\"+"
         "String(Month of([Kinds]when))+\"-\"+String(Day of([Kinds]when))+\"|\"+String(Num([Kinds]flag))+Character(10)\r"
         "Next record([Kinds])\rEnd for");
  EXPECT_EQ(db.Text("vRows"),
            "bad1|0|0-0-0|0\nbad2|0|0-0-0|1\nbad3|1|0-0-0|1\nbad4|1|0-0-0|1\nbad5|1|0-0-0|1\nbad6|1|0-0-0|1\n"
            "empty|0|0-0-0|0\nok1|12.5|8-10-26|1\nok2|-3|12-1-2|0\nok3|1000|16-9-5|0\n");
  EXPECT_EQ(errorCode, 255) << errorText;
  EXPECT_NE(errorText.find("9 values could not be read"), std::string::npos) << errorText;
  EXPECT_NE(errorText.find("\"abc\" in record 5, field amount"), std::string::npos) << errorText;
}

// Export and import agree on the delimiter between fixed-length columns: none when the settings
// set none, the one they set otherwise.
TEST_F(ImportExportFaults, FixedLengthExportAndImportAgreeOnTheFieldDelimiter) {
  // Three records: the first two lines set the reference length, the third is checked against it.
  StorePerson("\"Ada\"", "36");
  StorePerson("\"Bruno\"", "52");
  StorePerson("\"Chloe\"", "29");
  const std::string columnsOut = "<field table_no=\"1\" field_no=\"1\" fixed_size=\"12\"/>"
                                 "<field table_no=\"1\" field_no=\"2\" fixed_size=\"11\"/>";
  const std::string columnsIn = "<field table_no=\"2\" field_no=\"1\" fixed_size=\"12\"/>"
                                "<field table_no=\"2\" field_no=\"2\" fixed_size=\"11\"/>";
  const struct {
    const char* textSettings;
    const char* firstLine;
  } cases[] = {
      {"", "Ada         36         \r"},
      {"<text_settings delimiter_field=\"9\"/>", "Ada         \t36         \r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textSettings);
    out = Settings("fixed-text", "1", "encoding=\"UTF-8\"", c.textSettings + columnsOut);
    in = Settings("fixed-text", "2", "encoding=\"UTF-8\" import_mode=\"replace\"", c.textSettings + columnsIn);
    ASSERT_EQ(Export("fixed.txt", out), 1) << errorText;
    const std::string bytes = ReadFaultsFile(folder / "fixed.txt");
    EXPECT_EQ(bytes.substr(0, bytes.find('\r') + 1), c.firstLine) << bytes;
    EXPECT_EQ(Import("fixed.txt", in), 1) << errorText;
    EXPECT_EQ(CopyRows(), "Chloe|29|0-0-0\nAda|36|0-0-0\nBruno|52|0-0-0\n");
  }
}

// The format the settings name is the one a file is read in, whatever its name says.
TEST_F(ImportExportFaults, TheSettingsFormatWinsOverTheFileExtension) {
  StorePerson("\"Ada\"", "36");
  StorePerson("\"Bruno\"", "52");
  StorePerson("\"Chloe\"", "29");
  for (const char* format : {"DIFF", "SYLK", "DBF", "QZ"}) {
    SCOPED_TRACE(format);
    out = Settings(format, "1", "", "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>");
    in = Settings(format, "2", "import_mode=\"replace\"",
                  "<field table_no=\"2\" field_no=\"1\"/><field table_no=\"2\" field_no=\"2\"/>");
    ASSERT_EQ(Export("named.txt", out), 1) << errorText;
    EXPECT_EQ(Import("named.txt", in), 1) << errorText;
    EXPECT_EQ(CopyRows(), "Chloe|29|0-0-0\nAda|36|0-0-0\nBruno|52|0-0-0\n");
  }
}

// A tab or another control character of a text is the value's own in a file the settings say is
// fixed-length: it comes back as written. It made the file "not fixed-length text".
TEST_F(ImportExportFaults, FixedLengthTextsHoldingControlCharactersComeBack) {
  StorePerson("\"a\"+Character(9)+\"b\"", "1");
  StorePerson("\"plain\"", "2");
  StorePerson("\"c\"+Character(1)+\"d\"", "3");
  const std::string columns = "<field table_no=\"1\" field_no=\"1\" fixed_size=\"12\"/>"
                              "<field table_no=\"1\" field_no=\"2\" fixed_size=\"11\"/>";
  const std::string columnsIn = "<field table_no=\"2\" field_no=\"1\" fixed_size=\"12\"/>"
                                "<field table_no=\"2\" field_no=\"2\" fixed_size=\"11\"/>";
  ASSERT_EQ(Export("fixed.txt", Settings("fixed-text", "1", "encoding=\"UTF-8\"", columns)), 1) << errorText;
  EXPECT_EQ(ReadFaultsFile(folder / "fixed.txt"),
            "a\tb         1          \r\nplain       2          \r\nc\x01" "d         3          \r\n");
  EXPECT_EQ(Import("fixed.txt", Settings("fixed-text", "2", "encoding=\"UTF-8\" import_mode=\"replace\"", columnsIn)), 1)
      << errorText;
  EXPECT_EQ(CopyRows(), "a\tb|1|0-0-0\nplain|2|0-0-0\nc\x01" "d|3|0-0-0\n");
}

// Records ended by CR LF: a lone CR is a value's, a CR that breaks a CR LF is not the start of
// another, a line feed is dropped, as the delimiters' matcher reads them.
TEST_F(ImportExportFaults, CarriageReturnsInsideRecordsEndedByCRLFAreValues) {
  WriteFaultsFile(folder / "crlf.txt", "x\ry\t1\r\np\r\r\nq\t2\r\nm\nn\t3\r\nz\r\t4\r\n");
  EXPECT_EQ(Import("crlf.txt", Settings("text", "2", "encoding=\"UTF-8\" platform=\"custom\"",
                                        "<text_settings delimiter_record=\"13 10\"/>")),
            1)
      << errorText;
  EXPECT_EQ(CopyRows(), "x\ry|1|0-0-0\np\r\rq|2|0-0-0\nmn|3|0-0-0\nz\r|4|0-0-0\n");
}

}  // namespace
namespace {

// An output the system refuses to write (here past the process's file size limit, as a full
// volume would) and an import file that is not there: the error gives the path and the reason.
// Settings naming a table the structure does not have, or a format there is none of, are errors
// naming it, and no file is written; a settings text that is no XML says where it goes wrong.
TEST_F(ImportExportFaults, SettingsNamingNoTableOrFormatOrNoXMLAreErrorsAndWriteNothing) {
  StorePerson("\"Ann\"");
  WriteFaultsFile(folder / "in.txt", "a\t1\r\n");
  struct Case {
    const char* format;
    const char* table;
    const char* named;
  };
  for (const Case& c : {Case{"text", "99", "table 99"}, Case{"nonsense", "1", "\"nonsense\""},
                        Case{"nonsense", "2", "\"nonsense\""}}) {
    SCOPED_TRACE(c.named);
    const std::string settings = Settings(c.format, c.table, "encoding=\"UTF-8\"");
    EXPECT_EQ(Export("out.txt", settings), 0);
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
    EXPECT_EQ(errorCode, 255) << errorText;
    EXPECT_NE(errorText.find(c.named), std::string::npos) << errorText;
    EXPECT_EQ(Import("in.txt", settings), 0);
    EXPECT_EQ(errorCode, 255) << errorText;
    EXPECT_NE(errorText.find(c.named), std::string::npos) << errorText;
  }
  EXPECT_EQ(CopyRows(), "");
  ASSERT_TRUE(db.Define("OnErr", "vError:=Error\rLast error stack(aCodes;aParts;aTexts)\rFor ($i;1;Size of array(aTexts))\rvErrText:=vErrText+aTexts{$i}+\"|\"\rEnd for"));
  db.SetText("vPath", (folder / "out.txt").string());
  for (const char* text : {"<?xml version=\"1.0\"?>\n<settings-import-export format=\"text\" table_no=\"1\">\n<field",
                           "format=text table_no=1"}) {
    SCOPED_TRACE(text);
    db.SetText("vSettings", text);
    db.SetText("vErrText", "");
    EXPECT_EQ(db.Run("OK:=1\rExport data(vPath;vSettings)\rvOK:=OK"), -9934);
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_NE(db.Text("vErrText").find(text[0] == '<' ? "line 3, column" : "line 1, column"), std::string::npos)
        << db.Text("vErrText");
    EXPECT_FALSE(fs::exists(folder / "out.txt"));
  }
}

// A file whose contents are not of the kind its extension names says so beside its path.
TEST_F(ImportExportFaults, AFileNotOfTheKindItsExtensionNamesSaysWhy) {
  struct Case {
    const char* file;
    const char* bytes;
    const char* said;
  };
  // (A document without a declaration is well-formed but no import document; a SYLK file begins
  // with its ID line.)
  for (const Case& c : {Case{"bad.xml", "<Root><Copy><name>Ann</name></Copy></Root>", "bad.xml: its contents are not XML"},
                        Case{"bad.dbf", "\x01\x02\x03 no table here", "bad.dbf: its contents are not dBASE"},
                        Case{"bad.slk", "C;Y1;X1;K\"Ann\"\r\nE\r\n", "bad.slk: its contents are not SYLK"}}) {
    SCOPED_TRACE(c.file);
    WriteFaultsFile(folder / c.file, c.bytes);
    EXPECT_EQ(Import(c.file, Settings("", "1", "")), 0);
    EXPECT_EQ(errorCode, 255) << errorText;
    EXPECT_NE(errorText.find(c.said), std::string::npos) << errorText;
  }
  EXPECT_EQ(CopyRows(), "");
}

// A file named .xml is read as XML alone: text that is none is the parse error, at its line and
// column, with OK 0, on the first line as on a later one; nothing is imported.
TEST_F(ImportExportFaults, AnXMLFileThatIsNoXMLIsAParseErrorAtItsLineAndColumn) {
  ASSERT_TRUE(db.Define("OnErr", "vErrors:=vErrors+1\rLast error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvErrText:=vErrText+String(aCodes{$i})+\" \"+aTexts{$i}+\"|\"\rEnd for"));
  db.SetText("vPath", (folder / "people.xml").string());
  struct Case {
    const char* bytes;
    const char* at;
  };
  for (const Case& c : {Case{"name,age\r\nAnn,3\r\n", "line 1, column"},
                        Case{"<?xml version=\"1.0\"?>\n<Root>\n<Copy><name>Ann</nam></Copy></Root>", "line 3, column"}}) {
    SCOPED_TRACE(c.bytes);
    WriteFaultsFile(folder / "people.xml", c.bytes);
    for (const char* format : {"", "XML"}) {
      SCOPED_TRACE(format);
      db.SetText("vSettings", Settings(format, "2", ""));
      EXPECT_EQ(db.Run("vErrors:=0\rvErrText:=\"\"\rOn error call(\"OnErr\")\rOK:=1\rImport data(vPath;vSettings)\r"
                       "vOK:=OK\rOn error call(\"\")"),
                0);
      EXPECT_EQ(db.Number("vOK"), 0);
      EXPECT_EQ(db.Number("vErrors"), 1);
      const std::string said = db.Text("vErrText");
      EXPECT_EQ(said.rfind("-9934 ", 0), 0u) << said;
      EXPECT_NE(said.find(c.at), std::string::npos) << said;
      EXPECT_EQ(said.find("255"), std::string::npos) << said;
    }
  }
  EXPECT_EQ(CopyRows(), "");
}

// Settings that name no format read the file as the kind its extension names: a DIF file as DIF,
// a transfer file as one, where both were read as delimited text.
TEST_F(ImportExportFaults, SettingsNamingNoFormatReadTheKindTheExtensionNames) {
  StorePerson("\"Ann\"", "3");
  for (const char* format : {"DIFF", "SYLK", "QZ", "DBF"}) {
    SCOPED_TRACE(format);
    const std::string file = std::string("people.") +
                             (std::string(format) == "DIFF" ? "dif" : std::string(format) == "SYLK" ? "slk"
                              : std::string(format) == "QZ" ? "qie" : "dbf");
    ASSERT_EQ(Export(file, Settings(format, "1", "")), 1) << errorText;
    for (const std::string& settings :
         {Settings("", "2", "import_mode=\"replace\""),
          std::string("<?xml version=\"1.0\"?><settings-import-export table_no=\"2\" import_mode=\"replace\"/>")}) {
      EXPECT_EQ(Import(file, settings), 1) << errorText;
      EXPECT_EQ(CopyRows(), "Ann|3|2024-3-7\n");
    }
  }
}

// Characters the export's character set lacks are written as "?" and said, with OK 0: DIF and
// dBASE are written in IBM437 unless the settings name another set, text in the set named. In
// UTF-8 the same names come back as they were.
TEST_F(ImportExportFaults, CharactersTheCharacterSetLacksAreSaidNotWrittenAsQuestionMarksSilently) {
  StorePerson("\"Ann\"", "1");
  StorePerson("\"Zoë 日本\"", "2");
  ASSERT_EQ(db.Run("Order by([Person];[Person]age;>)"), 0);
  struct Case {
    const char* format;
    const char* file;
    const char* encoding;
    const char* said;
  };
  for (const Case& c : {Case{"DIFF", "people.dif", "", "2 characters are not in IBM437"},
                        Case{"DBF", "people.dbf", "", "2 characters are not in IBM437"},
                        Case{"text", "people.txt", "encoding=\"ISO-8859-1\"", "2 characters are not in ISO-8859-1"}}) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Export(c.file, Settings(c.format, "1", c.encoding)), 0);
    EXPECT_EQ(errorCode, 255) << errorText;
    EXPECT_NE(errorText.find(c.said), std::string::npos) << errorText;
    EXPECT_NE(errorText.find("\"Zoë 日本\" of record 2"), std::string::npos) << errorText;
    EXPECT_NE(ReadFaultsFile(folder / c.file).find("??"), std::string::npos);
  }
  for (const char* format : {"DIFF", "DBF"}) {
    SCOPED_TRACE(format);
    const std::string file = std::string("utf8.") + (std::string(format) == "DBF" ? "dbf" : "dif");
    EXPECT_EQ(Export(file, Settings(format, "1", "encoding=\"UTF-8\"")), 1) << errorText;
    EXPECT_EQ(Import(file, Settings(format, "2", "encoding=\"UTF-8\" import_mode=\"replace\"")), 1) << errorText;
    EXPECT_EQ(CopyRows(), "Ann|1|2024-3-7\nZoë 日本|2|2024-3-7\n");
  }
}

TEST_F(ImportExportFaults, AFileThatCannotBeWrittenOrReadIsSaidWithTheSystemsReason) {
  ASSERT_EQ(db.Run("For ($i;1;200)\rCreate record([Person])\r[Person]name:=\"Person number \"+String($i)\r"
                   "[Person]age:=$i\rSave record([Person])\rEnd for\rAll records([Person])"),
            0)
      << db.ParseErrors();
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const double ok = Export("big.txt", Settings("TEXT", "1", ""));
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(errorCode, 255);
  EXPECT_NE(errorText.find("big.txt: " + std::string(std::strerror(EFBIG))), std::string::npos) << errorText;
  EXPECT_FALSE(fs::exists(folder / "big.txt"));

  EXPECT_EQ(Import("absent.txt", Settings("TEXT", "2", "")), 0);
  EXPECT_EQ(errorCode, 255);
  EXPECT_NE(errorText.find("absent.txt: " + std::string(std::strerror(ENOENT))), std::string::npos) << errorText;
}

}  // namespace

// Settings naming no format write the kind the file's name says, as an import reads it, and
// both take that kind's character set (IBM437 for DIF and dBASE): a file written with the format
// named comes back read without it, and the other way, where it was tab text read as UTF-8.
TEST_F(ImportExportFaults, SettingsNamingNoFormatWriteAndReadTheKindTheExtensionNamesInItsCharacterSet) {
  StorePerson("\"café Ωmega\"", "3");
  const std::string fields = "<field table_no=\"1\" field_no=\"1\"/><field table_no=\"1\" field_no=\"2\"/>"
                             "<field table_no=\"1\" field_no=\"3\"/>";
  struct Case {
    const char* format;
    const char* file;
    const char* head;      // the file begins so
    const char* accented;  // how é is written, when not in UTF-8
  };
  for (const Case& c : {Case{"DIFF", "people.dif", "TABLE", "\x82"}, Case{"DBF", "people.dbf", "\x03", "\x82"},
                        Case{"SYLK", "people.slk", "ID;", nullptr}, Case{"XML", "people.xml", "<?xml", nullptr}}) {
    for (const bool namedOut : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (namedOut ? " written with its format named" : " written with none"));
      fs::remove(folder / c.file);
      ASSERT_EQ(Export(c.file, Settings(namedOut ? c.format : "", "1", "", fields)), 1) << errorText;
      const std::string bytes = ReadFaultsFile(folder / c.file);
      EXPECT_EQ(bytes.rfind(c.head, 0), 0u) << bytes.substr(0, 40);
      if (c.accented) {
        EXPECT_NE(bytes.find(std::string("caf") + c.accented), std::string::npos);
      }
      for (const bool namedIn : {false, true}) {
        SCOPED_TRACE(namedIn ? "read with its format named" : "read with none");
        EXPECT_EQ(Import(c.file, Settings(namedIn ? c.format : "", "2", "import_mode=\"replace\"")), 1) << errorText;
        EXPECT_EQ(CopyRows(), "café Ωmega|3|2024-3-7\n");
      }
    }
  }
}

// Settings in a BLOB are read from its text, as any of the BLOB-text forms wrote it; settings
// that cannot be read are one error the error method hears, with OK 0 and no file, not alerts.
TEST_F(ImportExportFaults, SettingsInABlobAreReadAndUnreadableSettingsAreOneError) {
  StorePerson("\"Ann\"", "3");
  ASSERT_TRUE(db.Define("OnErr", "vErrors:=vErrors+1\rLast error stack(aCodes;aParts;aTexts)\r"
                                 "For ($i;1;Size of array(aTexts))\rvErrText:=vErrText+String(aCodes{$i})+\" \"+aTexts{$i}+\"|\"\rEnd for"));
  const fs::path out = folder / "x.txt";
  db.SetText("vPath", out.string());
  db.SetText("vSettings", "<settings-import-export table_no='1'><field table_no='1' field_no='1'/>"
                          "<field table_no='1' field_no='2'/></settings-import-export>");
  for (const char* mode : {"3", "4", "5", "6", "0", "1", "2"}) {
    SCOPED_TRACE(std::string("BLOB-text mode ") + mode);
    fs::remove(out);
    EXPECT_EQ(db.Run(std::string("vErrors:=0\rvErrText:=\"\"\rOn error call(\"OnErr\")\rText to BLOB(vSettings;vB;") +
                     mode + ")\rOK:=0\rExport data(vPath;vB)\rvOK:=OK\rOn error call(\"\")"),
              0)
        << db.ParseErrors();
    EXPECT_EQ(db.Number("vOK"), 1) << db.Text("vErrText");
    EXPECT_EQ(db.Number("vErrors"), 0);
    EXPECT_EQ(ReadFaultsFile(out), "\xEF\xBB\xBF" "Ann\t3\r\n");
  }
  fs::remove(out);
  struct Case {
    const char* statement;
    std::string bytes;
    const char* said;
  };
  for (const Case& c :
       {Case{"Export data(vPath;vB)", std::string("QZIE\x00\x09\x00", 7) + std::string(40, '\0'), "255 "},
        Case{"Export data(vPath;vSettings)", "", "-9934 "},
        Case{"Export data(vPath;vB)", "garbage not xml", "-9934 "},
        Case{"Export data(vPath;vB)", std::string("garbage not xml\0", 16), "-9934 "},
        Case{"Export data(vPath;vB)", std::string("\0\0\0\x0Fgarbage not xml", 19), "-9934 "},
        Case{"Export data(vPath;vSettings)", "<?xml version=\"1.0\"?><other table_no=\"1\"/>", "255 "}}) {
    SCOPED_TRACE(c.said + c.bytes);
    db.SetBytes("vB", c.bytes);
    db.SetText("vSettings", c.bytes.empty() ? "<settings-import-export table_no='1'" : c.bytes);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    db.Run(std::string("vErrors:=0\rvErrText:=\"\"\rOn error call(\"OnErr\")\rOK:=1\r") + c.statement +
           "\rvOK:=OK\rOn error call(\"\")");
    const std::string shown = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_EQ(db.Number("vErrors"), 1);
    EXPECT_EQ(db.Text("vErrText").rfind(c.said, 0), 0u) << db.Text("vErrText");
    EXPECT_EQ(db.Text("vErrText").find('|'), db.Text("vErrText").size() - 1) << db.Text("vErrText");
    EXPECT_EQ(shown.find("The settings name no table"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("does not read"), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(out));
  }
}

namespace {

// A dBASE file of one text column of 10 named NAME, header byte 29 the language driver byte.
std::string OneColumnDBF(uint8_t driver, const std::vector<std::string>& names) {
  std::string file(32, '\0');
  file[0] = 3;
  file[1] = char(124);
  file[2] = 1;
  file[3] = 1;
  file[4] = char(names.size());
  file[8] = 65;
  file[10] = 11;
  file[29] = char(driver);
  std::string descriptor(32, '\0');
  descriptor.replace(0, 4, "NAME");
  descriptor[11] = 'C';
  descriptor[16] = 10;
  file += descriptor + "\x0D";
  for (const std::string& name : names) file += " " + name + std::string(10 - name.size(), ' ');
  return file + "\x1A";
}

}  // namespace

// A dBASE file names its character set in the header's language driver byte: written for the set
// of the export (IBM437 unless the settings name another; none for UTF-8), and read when the
// settings name none, where byte 0 left other programs guessing and a Windows-1252 file was read
// as IBM437.
TEST_F(ImportExportFaults, DBaseFilesNameTheirCharacterSetInTheLanguageDriverByte) {
  StorePerson("\"Ann\"", "3");
  struct Case {
    const char* encoding;
    uint8_t driver;
  };
  for (const Case& c : {Case{"", 0x01}, Case{"encoding=\"windows-1252\"", 0x03}, Case{"encoding=\"IBM850\"", 0x02},
                        Case{"encoding=\"UTF-8\"", 0x00}}) {
    SCOPED_TRACE(c.encoding);
    ASSERT_EQ(Export("people.dbf", Settings("DBF", "1", c.encoding)), 1) << errorText;
    const std::string bytes = ReadFaultsFile(folder / "people.dbf");
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(uint8_t(bytes[29]), c.driver);
  }
  struct Read {
    uint8_t driver;
    const char* bytes;
    const char* name;
  };
  // é is E9 in Windows-1252, 82 in IBM437 and IBM850; E9 is Θ in IBM437.
  for (const Read& r : {Read{0x03, "caf\xE9", "café"}, Read{0x01, "caf\x82", "café"}, Read{0x02, "caf\x82", "café"},
                        Read{0x00, "caf\x82", "café"}, Read{0x00, "caf\xC3\xA9", "café"}}) {
    SCOPED_TRACE(int(r.driver));
    WriteFaultsFile(folder / "in.dbf", OneColumnDBF(r.driver, {r.bytes}));
    EXPECT_EQ(Import("in.dbf", Settings("", "2", "import_mode=\"replace\"")), 1) << errorText;
    ASSERT_EQ(db.Run("All records([Copy])\rFirst record([Copy])\rvName:=[Copy]name"), 0);
    EXPECT_EQ(db.Text("vName"), r.name);
  }
  // A character set the settings name wins over the file's.
  WriteFaultsFile(folder / "in.dbf", OneColumnDBF(0x03, {"caf\x82"}));
  EXPECT_EQ(Import("in.dbf", Settings("DBF", "2", "encoding=\"IBM437\" import_mode=\"replace\"")), 1) << errorText;
  ASSERT_EQ(db.Run("All records([Copy])\rFirst record([Copy])\rvName:=[Copy]name"), 0);
  EXPECT_EQ(db.Text("vName"), "café");
}

// A dBASE file cut short says it is damaged, with what its header announces and where it ends.
TEST_F(ImportExportFaults, ACutDBaseFileSaysWhatItsHeaderAnnouncesAndWhereItEnds) {
  std::string whole = OneColumnDBF(0x01, {"Ann", "Bob", "Cy", "Di", "Ed", "Flo", "Gus", "Hal", "Ida", "Jo"});
  WriteFaultsFile(folder / "cut.dbf", whole.substr(0, 100));
  EXPECT_EQ(Import("cut.dbf", Settings("", "2", "import_mode=\"replace\"")), 0);
  EXPECT_EQ(errorCode, 255) << errorText;
  EXPECT_NE(errorText.find("cut.dbf: the file is damaged: its header says 10 records of 11 bytes from byte 65, and "
                           "the file ends at byte 100"),
            std::string::npos)
      << errorText;
}

// 0 names UTF-8, so a set with no byte of its own would be read back in UTF-8: it is refused
// before the file is touched, where the file was written saying the wrong set.
TEST_F(ImportExportFaults, ADBaseExportInACharacterSetItsHeaderCannotNameIsRefused) {
  StorePerson("\"Ann\"", "3");
  WriteFaultsFile(folder / "people.dbf", "kept");
  EXPECT_EQ(Export("people.dbf", Settings("DBF", "1", "encoding=\"ISO-8859-7\"")), 0);
  EXPECT_EQ(errorCode, 255) << errorText;
  EXPECT_NE(errorText.find("\"ISO-8859-7\" has no language driver byte"), std::string::npos) << errorText;
  EXPECT_EQ(ReadFaultsFile(folder / "people.dbf"), "kept");
  EXPECT_EQ(Export("people.dbf", Settings("DBF", "1", "encoding=\"windows-1253\"")), 1) << errorText;
}

namespace {

// A DIF file whose header says `vectors` columns and two records, with the tuples given as their
// items' lines.
std::string DIFOf(int vectors, const std::vector<std::string>& tuples) {
  std::string file = "TABLE\r\n0,1\r\n\"x\"\r\nVECTORS\r\n0," + std::to_string(vectors) +
                     "\r\n\"\"\r\nTUPLES\r\n0,2\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n";
  for (const std::string& tuple : tuples) file += "-1,0\r\nBOT\r\n" + tuple;
  return file + "-1,0\r\nEOD\r\n";
}

}  // namespace

// The columns are the ones VECTORS gives, not the first tuple's: a value past a short first
// tuple was dropped, and a tuple of another length went unsaid.
TEST_F(ImportExportFaults, DIFColumnsAreTheHeadersAndTuplesOfAnotherLengthAreSaid) {
  struct Case {
    int vectors;
    std::vector<std::string> tuples;
    const char* rows;  // [Copy] name|age|born lines
    const char* said;  // the error's words, or nothing when none
  };
  const std::string ann = "1,0\r\n\"Ann\"\r\n0,3\r\nV\r\n", bob = "1,0\r\n\"Bob\"\r\n0,4\r\nV\r\n";
  const std::string date = "1,0\r\n\"2024-03-07\"\r\n", extra = "0,9\r\nV\r\n";
  for (const Case& c : {Case{3, {ann, bob + date}, "Ann|3|0-0-0\nBob|4|2024-3-7\n",
                             "record 1 has 2 values where the header's VECTORS gives 3"},
                        Case{2, {ann, bob + date}, "Ann|3|0-0-0\nBob|4|0-0-0\n",
                             "record 2 has 3 values where the header's VECTORS gives 2"},
                        Case{3, {ann + date, bob + date}, "Ann|3|2024-3-7\nBob|4|2024-3-7\n", ""},
                        Case{3, {ann + date, bob + date + extra}, "Ann|3|2024-3-7\nBob|4|2024-3-7\n",
                             "record 2 has 4 values where"}}) {
    SCOPED_TRACE(c.said);
    WriteFaultsFile(folder / "in.dif", DIFOf(c.vectors, c.tuples));
    EXPECT_EQ(Import("in.dif", Settings("DIFF", "2", "import_mode=\"replace\"")), *c.said ? 0 : 1) << errorText;
    if (*c.said) {
      EXPECT_EQ(errorCode, 255) << errorText;
      EXPECT_NE(errorText.find(c.said), std::string::npos) << errorText;
    }
    EXPECT_EQ(CopyRows(), c.rows);
  }
}

// A SYLK file cut short, before its final "E" or inside a quoted text, keeps the records before
// the cut and says it is damaged, where it was said to be no SYLK and nothing was imported.
TEST_F(ImportExportFaults, ACutSYLKFileKeepsTheRecordsBeforeAndSaysItIsDamaged) {
  const std::string whole = "ID;Px\r\nC;Y1;X1;K\"Ann\"\r\nC;X2;K3\r\nC;Y2;X1;K\"Bob\"\r\nC;X2;K4\r\nE\r\n";
  for (size_t cut : {whole.size() - 3, whole.find("Bob") + 1}) {
    SCOPED_TRACE(cut);
    WriteFaultsFile(folder / "cut.slk", whole.substr(0, cut));
    EXPECT_EQ(Import("cut.slk", Settings("SYLK", "2", "import_mode=\"replace\"")), 0);
    EXPECT_EQ(errorCode, 255) << errorText;
    EXPECT_NE(errorText.find("cut.slk: the file is damaged: it ends before its final E line in record 2"),
              std::string::npos)
        << errorText;
    EXPECT_EQ(CopyRows(), "Ann|3|0-0-0\n");
  }
}

namespace {

// The seven fields of [T] by number, for the settings of a text file.
std::string FieldsOfT() {
  std::string fields;
  for (int i = 1; i <= 7; ++i) fields += "<field table_no=\"4\" field_no=\"" + std::to_string(i) + "\"/>";
  return fields;
}

const char* const kTabsAndLF = "<text_settings delimiter_field=\"9\" delimiter_record=\"10\"/>";

}  // namespace

// Every real comes back as the double it was, -0 and the last digit of 17 included, in each
// format that writes reals as text.
TEST_F(ImportExportFaults, RealsComeBackAsTheDoublesTheyWere) {
  const double reals[] = {740020.3103532796, -0.0, 0.1 + 0.2, 1.0 / 3e7, 1.7976931348623157e308, 5e-324,
                          3000000000.5, -123456789.125, 1e15 + 0.5, 42};
  const size_t count = sizeof reals / sizeof reals[0];
  const std::string fields = "<field table_no=\"4\" field_no=\"2\"/><field table_no=\"4\" field_no=\"3\"/>";
  for (const char* format : {"text", "fixed-text", "SYLK", "DIFF", "XML"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(db.Run("All records([T])\rDelete selection([T])"), 0);
    for (size_t i = 0; i < count; ++i) {
      db.SetNumber("vR", reals[i]);
      ASSERT_EQ(db.Run("Create record([T])\r[T]n:=" + std::to_string(i + 1) + "\r[T]r:=vR\rSave record([T])"), 0)
          << db.ParseErrors();
    }
    ASSERT_EQ(db.Run("All records([T])"), 0);
    const std::string file = std::string("reals.") + format;
    EXPECT_EQ(Export(file, Settings(format, "4", "encoding=\"UTF-8\"", fields)), 1) << errorText;
    ASSERT_EQ(db.Run("All records([T])\rDelete selection([T])"), 0);
    EXPECT_EQ(Import(file, Settings(format, "4", "encoding=\"UTF-8\"", fields)), 1) << errorText;
    ASSERT_EQ(db.Run("All records([T])\rOrder by([T];[T]n;>)\rvCount:=Records in selection([T])\rFirst record([T])"), 0);
    ASSERT_EQ(db.Number("vCount"), double(count)) << ReadFaultsFile(folder / file);
    for (size_t i = 0; i < count; ++i) {
      db.Run("vR:=[T]r\rNext record([T])");
      const double back = db.Number("vR");
      EXPECT_EQ(back, reals[i]) << i << "\n" << ReadFaultsFile(folder / file);
      EXPECT_EQ(std::signbit(back), std::signbit(reals[i])) << i << "\n" << ReadFaultsFile(folder / file);
    }
  }
}

// A number no longint holds, a real beyond the doubles and a time with 60 minutes or more are
// counted and imported empty, with the record and the field named: clamped or read as midnight,
// they were other values with OK=1.
TEST_F(ImportExportFaults, NumbersAndTimesBeyondTheirFieldAreCountedNotClamped) {
  const struct {
    const char* line;  // the n, r and t fields
    const char* refused;
    double n, r;
    const char* time;
  } cases[] = {
      {"2147483648\t1\t10:00:00", "\"2147483648\" in record 1, field n", 0, 1, "10:00:00"},
      {"-2147483649\t1\t10:00:00", "\"-2147483649\" in record 1, field n", 0, 1, "10:00:00"},
      {"1e308\t1\t10:00:00", "\"1e308\" in record 1, field n", 0, 1, "10:00:00"},
      {"0x10\t1\t10:00:00", "\"0x10\" in record 1, field n", 0, 1, "10:00:00"},
      {"7\t1e309\t10:00:00", "\"1e309\" in record 1, field r", 7, 0, "10:00:00"},
      {"7\t1\t99:99:99", "\"99:99:99\" in record 1, field t", 7, 1, "00:00:00"},
      {"7\t1\t12:60:00", "\"12:60:00\" in record 1, field t", 7, 1, "00:00:00"},
      {"2147483647\t-1e308\t12:59:59", nullptr, 2147483647, -1e308, "12:59:59"},
      {"-2147483648\t1\t30:00:00", nullptr, -2147483648.0, 1, "30:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(db.Run("All records([T])\rDelete selection([T])"), 0);
    const std::string line = c.line;
    const size_t time = line.rfind('\t');
    WriteFaultsFile(folder / "values.txt",
                    "a\t" + line.substr(0, time) + "\t2024-01-02" + line.substr(time) + "\tTrue\tx\n");
    EXPECT_EQ(Import("values.txt", Settings("text", "4", "encoding=\"UTF-8\"", kTabsAndLF + FieldsOfT())),
              c.refused ? 0 : 1)
        << errorText;
    ASSERT_EQ(db.Run("All records([T])\rvCount:=Records in selection([T])\rFIRST RECORD([T])\rvN:=[T]n\r"
                     "vR:=[T]r\rvT:=Time text([T]t)"),
              0)
        << db.ParseErrors();
    EXPECT_EQ(db.Number("vCount"), 1);
    EXPECT_EQ(db.Number("vN"), c.n);
    EXPECT_EQ(db.Number("vR"), c.r);
    EXPECT_EQ(db.Text("vT"), c.time);
    if (c.refused) {
      EXPECT_EQ(errorCode, 255) << errorText;
      EXPECT_NE(errorText.find(std::string("could not be read and were imported empty, the first ") + c.refused),
                std::string::npos)
          << errorText;
    } else {
      EXPECT_TRUE(errorText.empty()) << errorText;
    }
  }
}

// A record delimiter the settings set is the one in effect, whatever line end the first line
// holds; without one the file's own line end is found.
TEST_F(ImportExportFaults, ARecordDelimiterSetIsTheOneInEffect) {
  WriteFaultsFile(folder / "cr.txt", "a\t1\t1.5\t2024-01-02\t10:00:00\tTrue\ta\rb\nc\t2\t1\t2024-01-02\t10:00:00\tTrue\tc\n");
  EXPECT_EQ(Import("cr.txt", Settings("text", "4", "encoding=\"UTF-8\"", kTabsAndLF + FieldsOfT())), 1) << errorText;
  db.Run("All records([T])\rOrder by([T];[T]n;>)\rvRows:=\"\"\rFor ($i;1;Records in selection([T]))\r"
         "vRows:=vRows+[T]a+\"|\"+String([T]n)+\"|\"+[T]x+\"/\"\rNext record([T])\rEnd for");
  EXPECT_EQ(db.Text("vRows"), "a|1|a\rb/c|2|c/");
}

// Values past the fields of a line are not dropped silently: the import says which record had
// them (OK 0); a line with fewer values leaves the fields after them empty.
TEST_F(ImportExportFaults, ValuesPastTheFieldsAreSaidNotDropped) {
  WriteFaultsFile(folder / "wide.txt",
                  "\xEF\xBB\xBF" "a\tn\tr\td\tt\tb\tx\r\nr1\t1\t1.5\t2024-01-02\t10:00:00\tTrue\tone\r\nr2\t2\r\n"
                  "r3\t3\t2.5\t2024-01-03\t11:00:00\tFalse\tthree\textra\tmore\r\nr4\t4\t1\t2024-01-04\t12:00:00\tTrue\tfour\t\r\n");
  EXPECT_EQ(Import("wide.txt", Settings("text", "4", "encoding=\"UTF-8\"",
                                        "<text_settings delimiter_field=\"9\" with_column_title=\"true\"/>" + FieldsOfT())),
            0);
  EXPECT_EQ(errorCode, 255) << errorText;
  EXPECT_NE(errorText.find("wide.txt: record 3 has 9 values where the import has 7 fields"), std::string::npos)
      << errorText;
  db.Run("All records([T])\rOrder by([T];[T]n;>)\rvRows:=\"\"\rFor ($i;1;Records in selection([T]))\r"
         "vRows:=vRows+[T]a+\"|\"+String([T]n)+\"|\"+String([T]r)+\"|\"+[T]x+\"/\"\rNext record([T])\rEnd for");
  EXPECT_EQ(db.Text("vRows"), "r1|1|1.5|one/r2|2|0|/r3|3|2.5|three/r4|4|1|four/");
}
