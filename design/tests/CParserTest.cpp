#include "design/CParser.h"

#include <gtest/gtest.h>

#include "design/tests/ParserTestSupport.h"
#include "language/interpreter/ACommandEnabler.h"

using namespace nexa;

namespace {

class CParserTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpParserTests(); }

  // The token data that a parse of the line makes.
  std::string Parse(sLONG table, const VString& text, sLONG* outStatus = nullptr) {
    CParser parser(false);
    const sLONG status = parser.ParseString(table, text);
    if (outStatus) *outStatus = status;
    StLine line(parser.NewTokenHandle());
    EXPECT_NE(line.line, nullptr);
    return ToHex(TokenData(line.line));
  }
};

// 1.0 as the token's 10-byte extended real: exponent 0x3FFF, mantissa with its top bit.
const char* const kOne = "02 00 01 00 3F FF 80 00 00 00 00 00 00 00";

struct ByteCase {
  const char* name;
  sLONG table;
  const char16_t* source;
  std::string tokens;
  sLONG status;
};

TEST_F(CParserTest, SourceLinesGiveTheTokenBytesOfTheLayout) {
  const ByteCase cases[] = {
      // Digraphs.
      {"interprocess", 0, u"a:=<>b", "09 00 01 61 07 00 23 00 01 62", 0},
      {"pointer", 0, u"$p:=->$x", "1A 00 01 70 07 00 1C 00 1A 00 01 78", 0},
      {"character index", 0, u"$t[[1]]", std::string("1A 00 01 74 21 00 ") + kOne + " 22 00", 0},
      {"shift left", 0, u"a<<b", "09 00 01 61 00 00 15 00 09 00 01 62", 0},
      {"less than, then interprocess", 0, u"a<<>b", "09 00 01 61 00 00 04 00 23 00 01 62", 0},
      {"typed symbols fold like pairs", 0, u"a:=\u25CAb", "09 00 01 61 07 00 23 00 01 62", 0},
      // Assignment against a lone colon.
      {"lone colon stays in the word", 0, u"a:b:=1", std::string("09 00 03 61 3A 62 07 00 ") + kOne, 0},
      {"case branch", 0, u": (x=1)",
       std::string("14 00 04 00 09 00 01 78 00 00 06 00 ") + kOne + " 05 00", 0},
      // Hexadecimal literals.
      {"hexadecimal", 0, u"$h:=0x1F", "1A 00 01 68 07 00 02 00 09 01 1F 00 00 00", 0},
      {"hexadecimal all ones", 0, u"0xFFFFFFFF", "02 00 09 01 FF FF FF FF", 0},
      {"hexadecimal E is a digit", 0, u"0x1E+5", "02 00 09 01 1E 00 00 00 00 00 00 00 02 00 01 00 40 01 A0 00 00 00 00 00 00 00", 0},
      {"exponent", 0, u"1E+1", "02 00 01 00 40 02 A0 00 00 00 00 00 00 00", 0},
      {"0x alone is a name", 0, u"0x", "09 00 02 30 78 00", 0},
      {"0xG1 is a name", 0, u"0xG1", "09 00 04 30 78 47 31 00", 0},
      // Dates and times.
      {"date", 0, u"$d:=!03/15/2024!", "1A 00 01 64 07 00 02 00 04 00 0F 00 03 00 E8 07", 0},
      {"two-digit year", 0, u"!3/15/24!", "02 00 04 00 0F 00 03 00 E8 07", 0},
      {"date of 11 characters", 0, u"!12/31/20245!", "02 00 04 00 1F 00 0C 00 15 4F", 0},
      {"date of 12 characters fails", 0, u"!12/31/202456!",
       "1B 00 00 00 0D 21 31 32 2F 33 31 2F 32 30 32 34 35 36 02 00 04 00 00 00 00 00 00 00", 0},
      {"date with a letter fails", 0, u"!1a!", "1B 00 00 00 03 21 31 61 02 00 04 00 00 00 00 00 00 00", 0},
      {"time", 0, u"$t:=?12:30:05?", "1A 00 01 74 07 00 02 00 0B 00 CD AF 00 00", 0},
      // Parameters.
      {"parameters", 0, u"$r:=$1+${$i}",
       "1A 00 01 72 07 00 0D 00 01 00 00 00 00 00 0D 00 FF FF 18 00 1A 00 01 69 19 00", 0},
      {"bare dollar", 0, u"$+1", std::string("0D 00 00 00 00 00 00 00 ") + kOne, 0},
      // Process variable names.
      {"31 characters", 0, u"abcdefghijklmnopqrstuvwxyz01234",
       "09 00 1F 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 30 31 32 33 34",
       0},
      {"32 characters", 0, u"abcdefghijklmnopqrstuvwxyz012345",
       "1B 00 00 00 20 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 30 31 32 33 "
       "34 35 00",
       3},
      // A field of the default table wins over a command of the same name.
      {"field shadows command", kCustomers, u"Alert", "03 00 04 00 00 00 00 00", 0},
      {"command without the field", kInvoices, u"Alert", "01 00 29 00", 0},
      // Tables and fields.
      {"numbers in the reference", 0, u"[Invoices:2]Date:3", "03 00 03 00 02 00 00 00", 0},
      {"numbers win over names", 0, u"[Renamed:2]Nothing:3", "03 00 03 00 02 00 00 00", 0},
      {"out-of-range number is a name", 0, u"[Invoices:9]Total",
       "1B 00 00 00 11 5B 49 6E 76 6F 69 63 65 73 3A 39 5D 54 6F 74 61 6C", 0},
      {"table alone", 0, u"[Customers]", "03 00 00 00 01 00 00 00", 0},
      {"subtable path", 0, u"[Invoices]Lines'Quantity", "03 00 04 00 02 00 01 00 02 00", 0},
      {"two subtable levels", 0, u"[Invoices]Lines'Parts'Code", "03 00 04 00 02 00 02 00 03 00 01 00", 0},
      {"bracket not first", 0, u"x[Customers]", "1B 00 00 00 0C 78 5B 43 75 73 74 6F 6D 65 72 73 5D 00", 2},
      // Numbered references and the number forms.
      {"constant reference", 0, u"\u2018k1;5\u2018", "24 00 05 02 01 00 05 00", 0},
      {"plug-in reference", 0, u"\u2018" u"12000;3\u2018", "16 00 05 02 E0 2E 03 00", 0},
      {"constant number form", 0, u"Is date:K1:5", "24 00 05 02 01 00 05 00", 0},
      {"command number form", kCustomers, u"Alert:C41", "01 00 29 00", 0},
      {"field number form", kCustomers, u"Whatever:2", "03 00 02 00 00 00 00 00", 0},
      // Names of the database and the catalog.
      {"project method", 0, u"Compute Total", "0B 00 0D 43 6F 6D 70 75 74 65 20 54 6F 74 61 6C", 0},
      {"method without code", 0, u"No Code", "09 00 07 4E 6F 20 43 6F 64 65", 0},
      {"plug-in by record", 0, u"PL Draw", "16 00 05 02 E0 2E 03 00", 0},
      {"plug-in by name", 0, u"Old Plugin Command",
       "16 00 12 4F 6C 64 20 50 6C 75 67 69 6E 20 43 6F 6D 6D 61 6E 64 00", 0},
      {"constant by name", 0, u"Is date", "24 00 05 02 01 00 05 00", 0},
      {"begin SQL", 0, u"Begin SQL", "25 00", 0},
      {"keyword and condition", 0, u"If ($a=1)",
       std::string("10 00 04 00 1A 00 01 61 00 00 06 00 ") + kOne + " 05 00", 0},
      // Comments and blanks.
      {"comment", 0, u"// hi", "17 00 00 00 03 20 68 69", 0},
      {"back quote comment", 0, u"x`y", "09 00 01 78 17 00 00 00 01 79", 0},
      {"blank line", 0, u"  \t ", "", 0},
      {"a word of blanks", 0, u"\u2003", "", 0},
  };
  for (const ByteCase& c : cases) {
    sLONG status = -1;
    EXPECT_EQ(Parse(c.table, VString(c.source), &status), ToHex(Hex(c.tokens))) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
}

TEST_F(CParserTest, LongStringBecomesASumOfChunks) {
  std::u16string source = u"$s:=\"" + std::u16string(600, u'a') + u"\"";
  std::vector<uint8_t> expected = Hex("1A 00 01 73 07 00");
  // 251 + 251 + 98 bytes: each chunk a string constant, joined by addition operators.
  for (int chunk : {251, 251, 98}) {
    const auto head = Hex(chunk == 251 && expected.size() == 6 ? "02 00 00 00" : "00 00 00 00 02 00 00 00");
    expected.insert(expected.end(), head.begin(), head.end());
    expected.push_back(uint8_t(chunk));
    expected.insert(expected.end(), size_t(chunk), uint8_t('a'));
    if (chunk % 2 == 0) expected.push_back(0);  // padded to an even size
  }
  EXPECT_EQ(expected.size(), 6u + 256 + 4 + 256 + 4 + 104);
  EXPECT_EQ(Parse(0, VString(source.c_str())), ToHex(expected));
}

TEST_F(CParserTest, StringEscapes) {
  struct {
    const char16_t* source;
    const char* tokens;
  } cases[] = {
      {u"\"a\\tb\"", "02 00 00 00 03 61 09 62"},
      {u"\"\\N\\r\"", "02 00 00 00 02 0A 0D 00"},
      {u"\"\\\"\\'\\?\\\\\"", "02 00 00 00 04 22 27 3F 5C 00"},
      {u"\"\\q\"", "02 00 00 00 02 5C 71 00"},            // unknown escape keeps its backslash
      {u"\"\\x1b\\x00\"", "02 00 00 00 02 1B 00 00"},     // the printer's control characters
      {u"\"\\x41\"", "02 00 00 00 04 5C 78 34 31 00"},     // only control characters are read so
      {u"\"ab\\", "02 00 00 00 03 61 62 00"},              // backslash at the end: code 0
      {u"\"open", "02 00 00 00 04 6F 70 65 6E 00"},        // an unterminated string is taken
      {u"\"\"", "02 00 00 00 00 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(0, VString(c.source)), ToHex(Hex(c.tokens))) << ToHex(Hex(c.tokens));
}

TEST_F(CParserTest, NewLineHasTheVersionTwelveHeader) {
  CParser parser(false);
  parser.ParseString(0, VString("x"));
  StLine line(parser.NewTokenHandle());
  EXPECT_EQ(ToHex(LineBytes(line.line)), ToHex(Hex("00 00 04 00 00 00 00 00 45 56 53 52 4F 49 0C 00 09 00 01 78 00 00 00 00")));
}

TEST_F(CParserTest, ExplicitTableNumbersAndMarkersInWords) {
  CParser parser(false);
  parser.SetExplicitTableNumbers();
  parser.ParseString(kCustomers, VString("City"));
  StLine line(parser.NewTokenHandle());
  EXPECT_EQ(ToHex(TokenData(line.line)), "03 00 03 00 01 00 00 00");

  // A marker run (value 2 and the three units after it) inside a word is passed over, and the
  // positions still count it.
  const char16_t text[] = {u'C', u'i', 2, u'x', u'y', u'z', u't', u'y', u':', u'=', u'1'};
  CParser marked(false);
  marked.Parse(kCustomers, text, 11);
  ASSERT_EQ(marked.GetTokenCount(), 3);
  EXPECT_EQ(ToHex(marked.GetToken(0)->fRecord), "03 00 03 00 00 00 00 00");
  EXPECT_EQ(marked.GetToken(0)->fEnd, 8);
  EXPECT_EQ(marked.GetToken(1)->fStart, 8);
}

TEST_F(CParserTest, AccessCheckerAndActionURLMethods) {
  ACommandEnabler checker;
  SetFormulaFilterProbes([] { return true; }, [] { return false; });
  checker.SetAllowedMethods({VString("Helper")});
  CParser parser(true);
  // Every plug-in command is refused; so are commands and methods the checker does not allow.
  parser.ParseString(0, VString("PL Draw"), 0, &checker);
  EXPECT_EQ(parser.GetFirstTokenKind(), 27);
  parser.ParseString(0, VString("Compute Total"), 0, &checker);
  EXPECT_EQ(parser.GetFirstTokenKind(), 27);
  EXPECT_EQ(parser.GetParseStatus(), kParseNameRefused);
  parser.ParseString(0, VString("Helper"), 0, &checker);
  EXPECT_EQ(parser.GetFirstTokenKind(), 11);
  SetFormulaFilterProbes(nullptr, nullptr);

  CParser web(true);
  web.SetActionURLMethodsOnly(true);
  EXPECT_EQ(web.ParseString(0, VString("Helper")), kParseNameRefused);
  EXPECT_EQ(web.GetFirstTokenKind(), 27);
  EXPECT_EQ(web.ParseString(0, VString("Web Entry")), kParseOK);
  EXPECT_EQ(web.GetFirstTokenKind(), 11);
  // With the all-methods option a method counts even without its code.
  EXPECT_EQ(web.ParseString(0, VString("No Code")), kParseNameRefused);
}

TEST_F(CParserTest, NormalisedTextAndTokenPlaces) {
  CParser parser(false);
  parser.ParseString(0, VString("\tIf ( a=1)"));
  VString text;
  parser.GetText(text, false);
  EXPECT_EQ(text.ToUTF8(), " If ( a=1)");
  ASSERT_EQ(parser.GetTokenCount(), 6);
  EXPECT_EQ(parser.GetToken(0)->fStart, 1);
  EXPECT_EQ(parser.GetToken(0)->fEnd, 4);  // the word ran over its space
  EXPECT_EQ(parser.GetToken(0)->fTrimmedEnd, 3);
  EXPECT_EQ(parser.FindTokenBefore(4, false), 0);
  EXPECT_EQ(parser.FindTokenBefore(4, true), 1);
  EXPECT_EQ(parser.FindTokenBefore(0, true), -1);
  parser.GetText(text, true);
  EXPECT_EQ(text.ToUTF8(), "If (a=1)");
}

}  // namespace
