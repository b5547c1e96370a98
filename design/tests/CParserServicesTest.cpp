#include <gtest/gtest.h>

#include "app/base/VQzLocalizationManager.h"
#include "design/CParser.h"
#include "design/tests/ParserTestSupport.h"

using namespace nexa;

namespace {

class CParserServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpParserTests(); }
};

VString Message(sLONG item) {
  VString text;
  if (item != 0) GetIndexedStringOrRef(kLineCheckMessageList, item, text);
  return text;
}

TEST_F(CParserServicesTest, CheckLineGivesTheMessageOfTheFirstFault) {
  const struct {
    const char* line;
    sLONG item;
  } cases[] = {
      {"Alert(\"x\"", 4},
      {"Alert(\"x\"))", 3},
      {")Alert(\"x\"(", 3},  // the closing one came first, though the counts are equal
      {"$a{1:=2", 2},
      {"$a}", 1},
      {"$t[[1", 6},
      {"$t]]", 5},
      {"Alert([Nowhere]x", 8},  // unknown text wins over the open parenthesis
      {"Else  // fine", 0},
      {"Else $a", 0},
      {"Else $a:=1", 11},
      {"$a:=1;If ($a)", 12},
      {"If ($a=1)", 0},
      {"$a:=1  // ((", 0},
  };
  CParser parser(false);
  for (const auto& c : cases) {
    parser.ParseString(0, VString(c.line));
    VString text("stale");
    bool flag = true;
    EXPECT_EQ(parser.CheckLine(text, 0, &flag, false), c.item != 0) << c.line;
    EXPECT_EQ(text.ToUTF8(), Message(c.item).ToUTF8()) << c.line;
    EXPECT_FALSE(flag);
  }
  EXPECT_FALSE(Message(8).IsEmpty());
}

TEST_F(CParserServicesTest, CheckLineNamesTheInnermostOpenCall) {
  CParser parser(false);
  VString text;
  bool flag = false;
  parser.ParseString(0, VString("Alert(String($n;Length(\"ab\")"));
  EXPECT_TRUE(parser.CheckLine(text, 8, &flag, true));
  EXPECT_TRUE(flag);
  EXPECT_EQ(text.ToUTF8(), "String");

  parser.ParseString(0, VString("Alert(String($n))"));
  EXPECT_TRUE(parser.CheckLine(text, 1, nullptr, true));
  EXPECT_EQ(text.ToUTF8(), "Alert");
  // Without a call, or with the caret before the line (position 0), there is no name.
  parser.ParseString(0, VString("$a:=1"));
  EXPECT_FALSE(parser.CheckLine(text, 1, nullptr, true));
  parser.ParseString(0, VString("Alert("));
  EXPECT_FALSE(parser.CheckLine(text, 0, nullptr, true));
}

TEST_F(CParserServicesTest, IndentationFollowsTheFirstToken) {
  const struct {
    const char* line;
    sLONG self, after;
    bool opens;
  } cases[] = {
      {"While ($a)", 0, 1, true},   {"End while", -1, 0, false}, {"If ($a)", 0, 1, true},
      {"Else", -1, 1, true},        {"End if", -1, 0, false},    {"Case of", 0, 2, true},
      {": ($a)", -1, 1, true},      {"End case", -2, 0, false},  {"For ($i;1;2)", 0, 1, true},
      {"End for", -1, 0, false},    {"Repeat", 0, 1, true},      {"Until ($a)", -1, 0, false},
      {"Begin SQL", 0, 1, true},    {"$a:=1", 0, 0, false},      {"  // If", 0, 0, false},
      {"", 0, 0, false},
  };
  CParser parser(false);
  for (const auto& c : cases) {
    parser.ParseString(0, VString(c.line));
    EXPECT_EQ(parser.GetIndentDelta(1), c.self) << c.line;
    EXPECT_EQ(parser.GetIndentDelta(0), c.after) << c.line;
    EXPECT_EQ(parser.OpensBlock(), c.opens) << c.line;
  }
  parser.ParseString(0, VString(""));
  EXPECT_EQ(parser.GetFirstTokenKind(), 8);

  CParser sql(false);
  VString endSQL("End SQL");
  sql.ParseString(0, endSQL);
  EXPECT_EQ(sql.GetIndentDelta(1), -1);
  EXPECT_EQ(sql.GetIndentDelta(2), 0);
}

TEST_F(CParserServicesTest, MarkLineBreaksFlagsTokensAndRebuildsTheLine) {
  CParser parser(false);
  parser.ParseString(0, VString("$a:=$b+$c"));
  // Index 3 twice (one repeat), 99 out of range.
  EXPECT_EQ(parser.MarkLineBreaks({3, 3, 99}), 1);
  StLine line(parser.NewTokenHandle());
  EXPECT_EQ(ToHex(TokenData(line.line)), "1A 00 01 61 07 00 1A 00 01 62 00 02 00 00 1A 00 01 63");
  VString text;
  parser.GetText(text, true);
  EXPECT_EQ(text.ToUTF8(), "$a:=$b+\\\r$c");
}

}  // namespace
