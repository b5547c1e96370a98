#include "design/MethodText.h"

#include <gtest/gtest.h>

#include "design/CParser.h"
#include "design/tests/ParserTestSupport.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

class MethodTextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpParserTests(); }

  static VRefPtr<VQzTokens> Tokens(const VString& text, sLONG table = 0) {
    sWORD result = -99;
    VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(table, text, nullptr, &result));
    EXPECT_EQ(result, kMethodTextOK);
    return tokens;
  }

  static std::vector<uint8_t> Blob(const VQzTokens& tokens) {
    std::vector<uint8_t> blob;
    EXPECT_TRUE(tokens.Serialize(blob));
    return blob;
  }

  static VString Text(const VQzTokens& tokens, sLONG table = 0, bool numberMode = false) {
    VString text;
    MethodTextOptions options;
    options.numberMode = numberMode;
    GetTokensText(tokens, table, text, nullptr, options);
    return text;
  }

  static sLONG CountSourceLines(const VString& text) {
    sLONG lines = 1;
    for (sLONG i = 0; i < text.GetLength(); ++i) lines += text[i] == u'\r';
    return lines;
  }

  // Text to tokens to text to tokens: the same token bytes twice, the same text twice, and
  // one token line per source line.
  static void ExpectStableRoundTrip(const char16_t* source, sLONG table = 0) {
    const VString text0(source);
    VRefPtr<VQzTokens> first = Tokens(text0, table);
    const VString text1 = Text(*first, table);
    VRefPtr<VQzTokens> second = Tokens(text1, table);
    const VString text2 = Text(*second, table);
    EXPECT_EQ(ToHex(Blob(*first)), ToHex(Blob(*second))) << text1.ToUTF8();
    EXPECT_EQ(text1.ToUTF8(), text2.ToUTF8());
    EXPECT_EQ(first->CountLines(), CountSourceLines(text0));
  }
};

const char16_t* const kNestedStatements =
    u"  // Totals of the invoices\r"
    u"$n:=Records in selection([Invoices])\r"
    u"For ($i;1;$n)\r"
    u"\tIf ([Invoices]Total>100) & ($n#0)\r"
    u"\t\tCase of\r"
    u"\t\t\t: ([Invoices]Date=!01/01/2024!)\r"
    u"\t\t\t\t$s:=\"New year \"+String($i)+\"\\r\\t\\\"quoted\\\"\"\r"
    u"\t\t\t: ($i%2=0)\r"
    u"\t\t\t\tWhile ($n>0)\r"
    u"\t\t\t\t\t$n:=$n-1\r"
    u"\t\t\t\tEnd while\r"
    u"\t\t\tElse\r"
    u"\t\t\t\tRepeat\r"
    u"\t\t\t\t\t$i:=$i+1  // step\r"
    u"\t\t\t\tUntil ($i>=10)\r"
    u"\t\tEnd case\r"
    u"\tElse\r"
    u"\t\tAlert(\"Small: \"+String([Invoices]Total;\"###0.00\"))\r"
    u"\tEnd if\r"
    u"End for\r"
    u"$t:=?08:15:00?+$1+${$i}\r"
    u"<>done:=True\r"
    u"$p:=->[Customers]Name\r"
    u"$p->:=\"x\"\r"
    u"$c:=$text[[1]]\r"
    u"$x:=0x00FF | $mask ?+ 3\r"
    u"$r:=1.5e-7*0.1/3\r"
    u"Compute Total ([Invoices]Lines'Quantity)\r"
    u"PL Draw (\u2018k1;5\u2018;Is date)\r"
    u"`back quote comment\r"
    u"$unknown:=[Nowhere]Nothing+!1x!\r"
    u"$s:=\"a\\x1b\\x00b\"";

const char16_t* const kSQLBlock =
    u"$name:=\"\"\r"
    u"Begin SQL\r"
    u"  SELECT Name\r"
    u"  FROM Customers  -- a comment\\\r"
    u"\r"
    u"  INTO :$name;\r"
    u"End SQL\r"
    u"Alert($name)";

const char16_t* const kContinuedLines =
    u"$total:=$a+\\\r"
    u"\t$b+\\\r"
    u"\t$c\r"
    u"Alert(\"one \"+\\\r"
    u"\"two\")\r"
    u"$s:=\"hello \\\r"
    u"world\"\r"
    u"$x:=1  // note\\\r"
    u"+2\r"
    u"If (\\\r"
    u"\\\r"
    u"$x=3)\r"
    u"End if\r"
    u"Alert(\\";

TEST_F(MethodTextTest, CorpusRoundTripsStably) {
  for (const char16_t* method : {kNestedStatements, kSQLBlock, kContinuedLines}) ExpectStableRoundTrip(method);
  ExpectStableRoundTrip(u"Alert:=Name+City", kCustomers);

  // A string of control characters is printed whole, however long its escaped form.
  std::u16string controls = u"$s:=\"";
  for (int i = 0; i < 200; ++i) controls += u"\\x01";
  controls += u"\"";
  ExpectStableRoundTrip(controls.c_str());
  EXPECT_EQ(Text(*Tokens(VString(controls.c_str()))).GetLength(), sLONG(controls.size()));
}

TEST_F(MethodTextTest, PrintedTextOfTheCorpus) {
  VRefPtr<VQzTokens> tokens = Tokens(VString(kNestedStatements));
  VString text = Text(*tokens);
  std::vector<VString> lines;
  text.GetSubStrings(u'\r', lines, true);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[0].ToUTF8(), "  // Totals of the invoices");
  EXPECT_EQ(lines[3].ToUTF8(), "If ([Invoices]Total>100) & ($n#0)");
  EXPECT_EQ(lines[5].ToUTF8(), ": ([Invoices]Date=!01/01/2024!)");
  EXPECT_EQ(lines[6].ToUTF8(), "$s:=\"New year \"+String($i)+\"\\r\\t\\\"quoted\\\"\"");
  EXPECT_EQ(lines[13].ToUTF8(), "$i:=$i+1  // step");
  EXPECT_EQ(lines[20].ToUTF8(), "$t:=?08:15:00?+$1+${$i}");
  EXPECT_EQ(lines[25].ToUTF8(), "$x:=0xFF | $mask ?+ 3");
  EXPECT_EQ(lines[26].ToUTF8(), "$r:=0.00000015*0.1/3");
  EXPECT_EQ(lines[27].ToUTF8(), "Compute Total ([Invoices]Lines'Quantity)");
  EXPECT_EQ(lines[28].ToUTF8(), "PL Draw (Is date;Is date)");
  EXPECT_EQ(lines[29].ToUTF8(), "  //back quote comment");
  // A date literal that fails keeps its text; the closing "!" opens an empty date.
  EXPECT_EQ(lines[30].ToUTF8(), "$unknown:=[Nowhere]Nothing+!1x!00/00/0000!");
}

TEST_F(MethodTextTest, ContinuedLinesKeepOneTokenLinePerSourceLine) {
  VRefPtr<VQzTokens> tokens = Tokens(VString(kContinuedLines));
  ASSERT_EQ(tokens->CountLines(), 14);
  // The last token of each continued line carries the mark (attribute 2).
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(1))), "1A 00 05 74 6F 74 61 6C 07 00 1A 00 01 61 00 02 00 00");
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(2))), "1A 00 01 62 00 02 00 00");
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(3))), "1A 00 01 63");
  // A string goes on over the line end; it stays with the line it starts on.
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(6))),
            "1A 00 01 73 07 00 02 02 00 00 0B 68 65 6C 6C 6F 20 77 6F 72 6C 64");
  EXPECT_EQ(TokenData(tokens->GetLine(7)).size(), 0u);
  // A comment ends with its source line.
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(8))),
            "1A 00 01 78 07 00 02 00 01 00 3F FF 80 00 00 00 00 00 00 00 17 02 00 00 05 20 6E 6F 74 65");
  // A continued line without tokens gives an empty line.
  EXPECT_EQ(TokenData(tokens->GetLine(11)).size(), 0u);
  // The last line goes on to nothing: its mark stays.
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(14))), "01 00 29 00 04 02");

  const VString text = Text(*tokens);
  EXPECT_EQ(text.ToUTF8(),
            "$total:=$a+\\\r$b+\\\r$c\rAlert(\"one \"+\\\r\"two\")\r$s:=\"hello world\"\\\r\r"
            "$x:=1  // note\\\r+2\rIf (\\\r\r$x=3)\rEnd if \rAlert(\\");
}

TEST_F(MethodTextTest, SQLBlockLines) {
  VRefPtr<VQzTokens> tokens = Tokens(VString(kSQLBlock));
  ASSERT_EQ(tokens->CountLines(), 8);
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(2))), "25 00");
  // SQL text as written, a backslash included; the first line of the block starts a statement.
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(3))), "27 01 00 00 0D 20 20 53 45 4C 45 43 54 20 4E 61 6D 65");
  EXPECT_EQ(TokenData(tokens->GetLine(4))[1], 0);
  EXPECT_EQ(TokenData(tokens->GetLine(4)).back(), '\\');
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(5))), "27 00 00 00 00 00");
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(7))), "26 00");
  EXPECT_EQ(ToHex(TokenData(tokens->GetLine(8))), "01 00 29 00 04 00 1A 00 04 6E 61 6D 65 00 05 00");

  // With a checker, the line after a complete statement starts the next one.
  SetSQLStatementChecker([](const VString& sql) { return sql.FindRawString(VString(";")) > 0; });
  VRefPtr<VQzTokens> two = Tokens(VString(u"Begin SQL\rDELETE FROM t;\rSELECT 1\r  FROM t\r  End SQL"));
  SetSQLStatementChecker(nullptr);
  EXPECT_EQ(TokenData(two->GetLine(2))[1], 1);
  EXPECT_EQ(TokenData(two->GetLine(3))[1], 1);
  EXPECT_EQ(TokenData(two->GetLine(4))[1], 0);
  EXPECT_EQ(ToHex(TokenData(two->GetLine(5))), "26 00");
}

TEST_F(MethodTextTest, CharactersOutsideTheLegacySetSurvive) {
  // A line holding a character the legacy set lacks is written in version 13, its texts in
  // UTF-8; other lines stay in version 12 and the legacy set.
  VRefPtr<VQzTokens> tokens = Tokens(VString(u"$s:=\"\u2603 caf\u00E9\"  // \u03A9\u2603\r$t:=\"caf\u00E9\""));
  Handle snow = tokens->GetLine(1);
  EXPECT_EQ(LineBytes(snow)[14], 13);
  EXPECT_EQ(ToHex(TokenData(snow)),
            "1A 00 01 73 07 00 02 00 00 00 09 E2 98 83 20 63 61 66 C3 A9 17 00 00 00 06 20 CE A9 E2 98 83 00");
  Handle cafe = tokens->GetLine(2);
  EXPECT_EQ(LineBytes(cafe)[14], 12);
  EXPECT_EQ(ToHex(TokenData(cafe)), "1A 00 01 74 07 00 02 00 00 00 04 63 61 66 8E 00");
  EXPECT_EQ(Text(*tokens).ToU16(), u"$s:=\"\u2603 caf\u00E9\"  // \u03A9\u2603\r$t:=\"caf\u00E9\"");
  ExpectStableRoundTrip(u"$\u2603\u2603:=\"\u4E2D\u6587\"+\u2603\u2603");

  // And through the stored form.
  const std::vector<uint8_t> blob = Blob(*tokens);
  VRefPtr<VQzTokens> stored = VRefPtr<VQzTokens>::Adopt(NewTokensFromBlob(blob.data(), blob.size()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(Text(*stored).ToU16(), Text(*tokens).ToU16());
}

TEST_F(MethodTextTest, NumberModeSurvivesRenaming) {
  const VString source(
      u"$n:=Records in selection([Invoices])\r"
      u"Alert(String([Invoices]Total)+String(Total))\r"
      u"$d:=[Invoices]Date");
  VRefPtr<VQzTokens> tokens = Tokens(source, kInvoices);
  const VString numbered = Text(*tokens, kInvoices, true);
  EXPECT_EQ(numbered.ToUTF8(),
            "$n:=Records in selection:C76([Invoices:2])\r"
            "Alert:C41(String:C10([Invoices:2]Total:2)+String:C10(Total:2))\r"
            "$d:=[Invoices:2]Date:3");

  // Rename the table, a field and a command, then read the numbered text back.
  VLocalizationManager* localizer = new VLocalizationManager(1033);
  ASSERT_EQ(localizer->LoadDefaultLocalizationFolders(QZ_SOURCE_DIR "/app/Resources"), VE_OK);
  std::vector<VString> themes;
  localizer->LocalizeGroupOfStringsWithAStrSharpID(4, themes);
  localizer->Release();
  VLegacyLanguage& catalog = VLegacyLanguage::Get();
  std::vector<VString> names(size_t(catalog.CountCommands()));
  for (sLONG n = 1; n <= catalog.CountCommands(); ++n) catalog.GetCommandName(n, names[size_t(n - 1)]);
  names[40] = VString("Show Message");
  const std::string syntax = QZ_SOURCE_DIR "/app/Resources/gram.qzsyntax";
  ASSERT_TRUE(catalog.Load(themes, syntax, &names));
  VInMemoryTable* invoices = TestDatabase().GetTable(kInvoices);
  invoices->SetTableName(VString("Bills"));
  invoices->SetFieldName(2, VString("Amount"));

  VRefPtr<VQzTokens> again = Tokens(numbered, kInvoices);
  EXPECT_EQ(ToHex(Blob(*again)), ToHex(Blob(*tokens)));
  EXPECT_EQ(Text(*again, kInvoices).ToUTF8(),
            "$n:=Records in selection([Bills])\r"
            "Show Message(String([Bills]Amount)+String(Amount))\r"
            "$d:=[Bills]Date");
  // The names alone no longer resolve.
  VRefPtr<VQzTokens> byName = Tokens(source, kInvoices);
  EXPECT_NE(ToHex(Blob(*byName)), ToHex(Blob(*tokens)));

  invoices->SetTableName(VString("Invoices"));
  invoices->SetFieldName(2, VString("Total"));
  ASSERT_TRUE(catalog.Load(themes, syntax));
}

TEST_F(MethodTextTest, LineEndsAndLimits) {
  // Line feeds and CR LF pairs end lines too; printing joins with carriage returns.
  VRefPtr<VQzTokens> tokens = Tokens(VString(u"a:=1\nb:=2\r\nc:=3\r"));
  ASSERT_EQ(tokens->CountLines(), 4);
  EXPECT_EQ(Text(*tokens).ToUTF8(), "a:=1\rb:=2\rc:=3\r");

  std::u16string many;
  for (int i = 0; i < 32000; ++i) many += u"\r";
  sWORD result = 0;
  VRefPtr<VQzTokens> cut = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString(many.c_str()), nullptr, &result));
  EXPECT_EQ(result, kMethodTextTooManyLines);
  EXPECT_EQ(cut->CountLines(), 32000);

  // A line whose tokens pass a token line's 32767 bytes is refused, not cut.
  std::u16string huge = u"$s:=\"" + std::u16string(33000, u'x') + u"\"";
  EXPECT_EQ(NewTokensFromText(0, VString(huge.c_str()), nullptr, &result), nullptr);
  EXPECT_EQ(result, kMethodTextLineTooLong);
}

TEST_F(MethodTextTest, FormulasAndReparse) {
  StLine line(ParseFormulaText(kCustomers, VString("Name+\" \"+City")));
  ASSERT_NE(line.line, nullptr);
  VString text;
  TokensToText(kCustomers, line.line, text);
  EXPECT_EQ(text.ToUTF8(), "Name+\" \"+City");
  TokensToText(kCustomers, nullptr, text);
  EXPECT_TRUE(text.IsEmpty());

  VRefPtr<VQzTokens> tokens = Tokens(VString("$a:=Alert"));
  VRefPtr<VQzTokens> reparsed = VRefPtr<VQzTokens>::Adopt(ReparseTokens(*tokens, 0));
  EXPECT_EQ(ToHex(Blob(*reparsed)), ToHex(Blob(*tokens)));
}

}  // namespace

// A method's stored code keeps a line that does not parse as it was typed, as one line of
// unparsed text: it reads back unchanged (a text left open is not closed, an expression cut
// short is not cut further), and the lines around it keep their tokens. A formula's tokens are
// what the parser read.
TEST_F(MethodTextTest, AMethodKeepsALineThatDoesNotParseAsTyped) {
  const struct {
    const char16_t* line;
    bool parses;
  } cases[] = {
      {u"$x:=((1+", false},
      {u"Alert(\"unfinished", false},
      {u"$y:=2 3", false},
      {u"$z:=(1+2)*3", true},
      {u"Alert(\"done\")", true},
      // A word the parser does not know may be a value when the line runs: it still reads.
      {u"$w:=Unknown+1", true},
      // A statement over several lines keeps its tokens.
      {u"$v:=(1+\\\r2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VString(c.line).ToUTF8());
    const std::u16string text = std::u16string(u"$a:=1\r") + c.line + u"\r$b:=2";
    sWORD result = -99;
    VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensFromText(0, VString(text.c_str()), nullptr, &result));
    ASSERT_TRUE(tokens);
    EXPECT_EQ(result, kMethodTextOK);
    const std::vector<uint8_t> second = TokenData(tokens->GetLine(2));
    const bool kept = second.size() >= 2 && second[0] == kTokenUnrecognisedText && (second[1] & kTokenUnparsedLine);
    EXPECT_EQ(kept, !c.parses);
    if (!c.parses) {
      EXPECT_EQ(Text(*tokens).ToUTF8(), VString(text.c_str()).ToUTF8());
    }
    EXPECT_EQ(TokenData(tokens->GetLine(1))[0], kTokenLocalVariable);
    // The same text as a formula: its tokens, nothing kept as typed.
    VRefPtr<VQzTokens> formula = Tokens(VString(text.c_str()));
    const std::vector<uint8_t> read = TokenData(formula->GetLine(2));
    EXPECT_FALSE(read.size() >= 2 && read[0] == kTokenUnrecognisedText && (read[1] & kTokenUnparsedLine));
  }
  // A line longer than one token holds is kept whole.
  std::u16string longLine = u"Alert(\"";
  for (int i = 0; i < 400; ++i) longLine += u'x';
  VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensFromText(0, VString(longLine.c_str())));
  ASSERT_TRUE(tokens);
  EXPECT_EQ(Text(*tokens).ToUTF8(), VString(longLine.c_str()).ToUTF8());
}
