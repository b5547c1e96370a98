#include "design/CLex.h"

#include <gtest/gtest.h>

#include <cmath>

#include "design/CBitMask.h"
#include "design/LanguageLiteralText.h"
#include "runtime/DateTimeText.h"
#include "runtime/NumberText.h"
#include "design/tests/ParserTestSupport.h"

using namespace nexa;

namespace {

TEST(CLexTest, MarkerRunsAreSkippedAndCounted) {
  // The unit 1 starts a run of three units: 1, 'x', 'y'.
  const char16_t text[] = {u'a', 1, u'x', u'y', u'b', 0, 0};
  CLex lex(text, 7);
  sLONG distance = 0;
  EXPECT_EQ(lex.PeekChar(0, &distance), u'a');
  EXPECT_EQ(distance, 1);
  EXPECT_EQ(lex.PeekChar(1, &distance), u'b');
  EXPECT_EQ(distance, 5);
  EXPECT_EQ(lex.ReadChar(), u'a');
  EXPECT_EQ(lex.ReadChar(), u'b');
  EXPECT_EQ(lex.GetPosition(), 5);
  // A run of value 0 covers two units; the line then ends.
  EXPECT_EQ(lex.PeekChar(0, &distance), 0);
  EXPECT_EQ(distance, 0);
  lex.Skip(3);
  EXPECT_EQ(lex.GetPosition(), 7);
}

TEST(CLexTest, DigraphsFoldIntoSymbols) {
  const struct {
    const char16_t* text;
    UniChar symbol;
    sLONG consumed;
  } cases[] = {
      {u"->", kPointerSymbol, 2},      {u"<>", kInterprocessSymbol, 2}, {u"[[", kOpenIndexSymbol, 2},
      {u"]]", kCloseIndexSymbol, 2},   {u"?1", kTimeDelimiterSymbol, 1}, {u"?", kTimeDelimiterSymbol, 1},
      {u"?+", u'?', 1},               {u"??", u'?', 1},                {u"<=", u'<', 1},
      {u"[a", u'[', 1},
  };
  for (const auto& c : cases) {
    const VString text(c.text);
    CLex lex(text.GetCPointer(), text.GetLength());
    EXPECT_EQ(lex.MapDigraph(lex.ReadChar()), c.symbol) << text.ToUTF8();
    EXPECT_EQ(lex.GetPosition(), c.consumed) << text.ToUTF8();
  }
}

TEST(CLexTest, DelimitersLookPastColonAndBrackets) {
  const struct {
    const char16_t* text;  // the character tested, read, and what follows it
    bool delimiter;
  } cases[] = {
      {u":=", true}, {u":a", false}, {u"[[", true}, {u"[T", false}, {u"]]", true}, {u"]F", false},
      {u"$", true},  {u"`", true},   {u" ", false}, {u"\t", false}, {u",", false}, {u"!", false},
      {u"@", false}, {u"'", false},  {u"\u00A5", true}, {u"\u2018", true},
  };
  for (const auto& c : cases) {
    const VString text(c.text);
    CLex lex(text.GetCPointer(), text.GetLength());
    const UniChar first = lex.ReadChar();
    EXPECT_EQ(lex.IsDelimiter(first), c.delimiter) << text.ToUTF8();
  }
}

TEST(CLexTest, NumberText) {
  const struct {
    const char* word;
    bool number;
  } cases[] = {
      {"1.", true},  {".5", true},    {".5e3", false}, {"1e", false},  {"1e+5", true}, {"12E-3", true},
      {"+1", true},  {"1.5.2", false}, {"", false},    {".", false},   {"0x1F", true}, {"0xff", true},
      {"0x", false}, {"0xG1", false},  {"1x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumberText(VString(c.word), u'.', true), c.number) << c.word;
  EXPECT_FALSE(IsNumberText(VString("0x1F"), u'.', false));
  EXPECT_TRUE(IsNumberText(VString("1,5"), u',', true));
}

TEST(CLexTest, BitMaskIsMostSignificantBitFirst) {
  CBitMask mask(16);
  mask.Set(0);
  mask.SetRange(9, 2);
  EXPECT_TRUE(mask.Test(0));
  EXPECT_FALSE(mask.Test(1));
  EXPECT_TRUE(mask.Test(9));
  EXPECT_TRUE(mask.Test(10));
  EXPECT_FALSE(mask.Test(11));
  EXPECT_FALSE(mask.Test(16));
  EXPECT_FALSE(mask.Test(-1));
  EXPECT_FALSE(CBitMask(0).Test(0));
}

TEST(LanguageLiteralTextTest, WrittenFormsReadBack) {
  SetUpParserTests();  // month-day-year, '/' and '.'
  VString text;
  // Numbers as stored, even those no calendar has.
  FormatDateLiteralText(DateRecord{45, 13, 2024}, text);
  EXPECT_EQ(text.ToUTF8(), "13/45/2024");
  DateRecord date{};
  ParseDateString(text, date);
  EXPECT_EQ(date.day * 1000000 + date.month * 10000 + date.year, 45132024);
  FormatDateLiteralText(DateRecord{0, 0, 0}, text);
  EXPECT_EQ(text.ToUTF8(), "00/00/0000");

  FormatTimeLiteralText(90061, text);
  EXPECT_EQ(text.ToUTF8(), "25:01:01");

  // Reals print with 15 digits when that reads back, else with as many as it takes.
  const struct {
    double value;
    const char* text;
  } reals[] = {
      {1234567.5, "1234567.5"}, {1e20, "1e+20"}, {0.000123, "0.000123"}, {3, "3"},
      {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& r : reals) {
    FormatRealLiteralText(r.value, u'.', text);
    EXPECT_EQ(text.ToUTF8(), r.text);
    EXPECT_EQ(ParseRealString(text, u'.'), r.value) << r.text;
  }
  FormatRealLiteralText(2.5, u',', text);
  EXPECT_EQ(text.ToUTF8(), "2,5");
  FormatRealLiteralText(HUGE_VAL, u'.', text);
  EXPECT_EQ(ParseRealString(text, u'.'), HUGE_VAL);
}

}  // namespace
