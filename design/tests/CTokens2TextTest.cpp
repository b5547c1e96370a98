#include "design/CTokens2Text.h"

#include <gtest/gtest.h>

#include "design/tests/ParserTestSupport.h"

using namespace nexa;

namespace {

// The bytes of a token line of the version with the tokens given in hexadecimal.
std::vector<uint8_t> LineOf(const std::string& tokens, int version = 12) {
  const std::vector<uint8_t> data = Hex(tokens);
  std::vector<uint8_t> line = Hex("00 00 00 00 00 00 00 00 45 56 53 52 4F 49 00 00");
  line[2] = uint8_t(data.size() & 0xFF);
  line[3] = uint8_t(data.size() >> 8);
  line[14] = uint8_t(version);
  line.insert(line.end(), data.begin(), data.end());
  if (line.size() < 24) line.resize(24, 0);
  return line;
}

std::u16string Render(const std::vector<uint8_t>& bytes, sLONG context = 0, bool numberMode = false,
                      bool marks = false) {
  StLine line(HandleOf(bytes));
  CTokens2Text printer(line.line, context, nullptr, numberMode, marks);
  VString text;
  printer.GetText(text);
  return text.ToU16();
}

class CTokens2TextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpParserTests(); }
};

struct PrintCase {
  const char* name;
  std::string tokens;
  sLONG context;
  bool numberMode;
  bool marks;
  const char16_t* text;
};

TEST_F(CTokens2TextTest, TokenLinesPrintAsSourceText) {
  const PrintCase cases[] = {
      {"empty line", "", 0, false, false, u""},
      {"comment only", "17 00 00 00 03 20 68 69", 0, false, false, u"  // hi"},
      {"second chunk of a comment", "17 00 00 00 03 20 68 69 17 00 00 00 01 78", 0, false, false, u"  // hix"},
      {"comment starting with a slash", "17 00 00 00 01 2F", 0, false, false, u"  // /"},
      {"comment ending with a backslash", "17 00 00 00 01 5C", 0, false, false, u"  //\\ "},
      {"spaced operator", "09 00 01 61 07 00 09 00 01 62 00 00 08 00 09 00 01 63", 0, false, false, u"a:=b & c"},
      {"bare parameter", "0D 00 00 00", 0, false, false, u"$0"},
      {"indirect parameter", "0D 00 FF FF 18 00 0D 00 01 00 19 00", 0, false, false, u"${$1}"},
      {"command", "01 00 29 00", 0, false, false, u"Alert"},
      {"command in number mode", "01 00 29 00", 0, true, false, u"Alert:C41"},
      {"command without a name", "01 00 00 00", 0, false, false, u":C0"},
      {"field with its table", "03 00 03 00 02 00 00 00", kCustomers, false, false, u"[Invoices]Date"},
      {"field in number mode", "03 00 03 00 02 00 00 00", 0, true, false, u"[Invoices:2]Date:3"},
      {"table in number mode", "03 00 00 00 02 00 00 00", 0, true, false, u"[Invoices:2]"},
      {"bare field", "03 00 02 00 00 00 00 00", kCustomers, false, false, u"Name"},
      {"bare field in number mode", "03 00 02 00 00 00 00 00", kCustomers, true, false, u"Name:2"},
      {"subtable path", "03 00 04 00 02 00 01 00 02 00", 0, false, false, u"[Invoices]Lines'Quantity"},
      {"missing table", "03 00 01 00 09 00 00 00", 0, false, false, u""},
      {"string escapes", "02 00 00 00 05 61 0D 09 22 5C 00", 0, false, false, u"\"a\\r\\t\\\"\\\\\""},
      {"control characters", "02 00 00 00 03 1B 00 7F 00", 0, false, false, u"\"\\x1b\\x00\u007F\""},
      {"mac roman string", "02 00 00 00 04 63 61 66 8E 00", 0, false, false, u"\"caf\u00E9\""},
      {"hexadecimal longint", "02 00 09 01 1F 00 00 00", 0, false, false, u"0x1F"},
      {"decimal longint", "02 00 09 00 1F 00 00 00", 0, false, false, u"31"},
      {"real", "02 00 01 00 3F FF C0 00 00 00 00 00 00 00", 0, false, false, u"1.5"},
      {"date", "02 00 04 00 0F 00 03 00 E8 07", 0, false, false, u"!03/15/2024!"},
      {"empty date", "02 00 04 00 00 00 00 00 00 00", 0, false, false, u"!00/00/0000!"},
      {"time", "02 00 0B 00 CD AF 00 00", 0, false, false, u"?12:30:05?"},
      {"64-bit integer", "02 00 19 00 00 00 00 00 01 00 00 00", 0, false, false, u"4294967296"},
      {"keyword", "10 00 04 00 09 00 01 61 05 00", 0, false, false, u"If (a)"},
      {"case branch", "14 00", 0, false, false, u": "},
      {"method", "0B 00 06 48 65 6C 70 65 72 00 04 00 05 00", 0, false, false, u"Helper ()"},
      {"plug-in command", "16 00 05 02 E0 2E 03 00", 0, false, false, u"PL Draw "},
      {"plug-in command in number mode", "16 00 05 02 E0 2E 03 00", 0, true, false, u"PL Draw:P12000:3 "},
      {"plug-in not loaded", "16 00 05 02 C8 32 01 00", 0, true, false, u"\u2018" u"13000;1\u2018 "},
      {"constant", "24 00 05 02 01 00 05 00", 0, false, false, u"Is date"},
      {"constant in number mode", "24 00 05 02 01 00 05 00", 0, true, false, u"Is date:K1:5"},
      {"unknown constant", "24 00 05 02 E7 03 01 00", 0, true, false, u"\u2018k999;1\u2018"},
      {"punctuation", "1A 00 01 70 1C 00 21 00 0C 00 22 00 23 00 01 62", 0, false, false, u"$p->[[\u00A7]]<>b"},
      {"begin SQL", "25 00", 0, false, false, u"Begin SQL"},
      {"SQL text as written", "27 00 00 00 06 20 20 53 45 4C 20 00", 0, false, false, u"  SEL "},
      {"member name", "09 00 01 6F 29 00 01 78", 0, false, false, u"o.x"},
      // Neighbours that would read as one symbol are kept apart.
      {"minus then greater", "09 00 01 61 00 00 01 00 00 00 05 00 09 00 01 62", 0, false, false, u"a- >b"},
      {"less then interprocess", "09 00 01 61 00 00 04 00 23 00 01 62", 0, false, false, u"a< <>b"},
      // Continuation marks: inside a line a backslash and a line end, at its end a backslash.
      {"marks inside the line", "09 00 01 61 00 02 00 00 09 00 01 62", 0, false, true, u"a+\\\rb"},
      {"mark on the last token", "09 00 01 61 00 02 00 00", 0, false, true, u"a+\\"},
      {"marks off", "09 00 01 61 00 02 00 00", 0, false, false, u"a+"},
      {"trailing backslash kept apart", "09 00 01 61 00 00 10 00", 0, false, true, u"a\\ "},
  };
  for (const PrintCase& c : cases)
    EXPECT_EQ(Render(LineOf(c.tokens), c.context, c.numberMode, c.marks), std::u16string(c.text)) << c.name;
}

TEST_F(CTokens2TextTest, UTF8LinesAndVirtualNames) {
  // Version 13 keeps its texts in UTF-8.
  EXPECT_EQ(Render(LineOf("02 00 00 00 05 E2 98 83 C3 A9 00", 13)), u"\"\u2603\u00E9\"");
  EXPECT_EQ(Render(LineOf("1A 00 03 E2 98 83", 13)), u"$\u2603");

  VInMemoryDatabase& db = TestDatabase();
  db.SetVirtualTableName(kInvoices, VString("Bills"));
  db.SetVirtualFieldName(kInvoices, 3, VString("Issued"));
  db.SetVirtualFieldName(kInvoices, 2, VString());
  SetVirtualStructure(&db);
  const std::vector<uint8_t> date = LineOf("03 00 03 00 02 00 00 00");
  StLine dateLine(HandleOf(date));
  StLine totalLine(HandleOf(LineOf("03 00 02 00 02 00 00 00")));
  CTokens2Text printer(dateLine.line, 0, nullptr, false, false);
  printer.SetVirtualStructureNames(true);
  VString text;
  printer.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "[Bills]Issued");
  CTokens2Text hidden(totalLine.line, 0, nullptr, false, false);
  hidden.SetVirtualStructureNames(true);
  hidden.GetText(text);
  EXPECT_EQ(text.ToUTF8(), "");
  EXPECT_EQ(Render(date), u"[Invoices]Date");
  SetVirtualStructure(nullptr);
}

}  // namespace
