#include "platform/tagwork/VSpanTextParser.h"

#include <gtest/gtest.h>

using namespace nexa;

namespace {

std::string U(const VString& s) { return s.ToUTF8(); }
VString V(const char* s) { return VString(s); }

}  // namespace

TEST(SpanText, MarkupReadsAsPlainTextWithStyledRuns) {
  VString plain;
  std::vector<VTextStyle> styles;
  ASSERT_TRUE(VSpanTextParser::Get()->Parse(
      V("a<span style=\"font-weight:bold;color:#FF0000\">b<span style=\"font-style:italic\">c</span></span>"
        "&lt;&amp;&gt;<br/>d"),
      plain, styles));
  EXPECT_EQ(U(plain), "abc<&>\rd");
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].GetBegin(), 1);
  EXPECT_EQ(styles[0].GetEnd(), 2);
  EXPECT_EQ(styles[0].GetBold(), VTextStyle::kOn);
  EXPECT_EQ(styles[0].GetColor().GetRed(), 255);
  // The inner span inherits the outer one's attributes.
  EXPECT_EQ(styles[1].GetBegin(), 2);
  EXPECT_EQ(styles[1].GetBold(), VTextStyle::kOn);
  EXPECT_EQ(styles[1].GetItalic(), VTextStyle::kOn);
}

TEST(SpanText, BrokenMarkupIsRefusedAndLeftAlone) {
  for (const char* bad : {"<span style='x'>open", "close</span>", "a &bogus; b", "a <span"}) {
    VString span = V(bad), plain;
    EXPECT_FALSE(VSpanTextParser::Get()->GetPlainText(span, plain)) << bad;
    EXPECT_FALSE(VSpanTextParser::Get()->ReplaceRange(span, 0, 1, V("x"), false)) << bad;
    EXPECT_EQ(U(span), bad);
  }
}

TEST(SpanText, RangesAreReplacedReadAndStyled) {
  VSpanTextParser* parser = VSpanTextParser::Get();
  const VString bold = V("<span style=\"font-weight:bold\">Hello</span> world");
  struct Case {
    sLONG start, end;
    const char* text;
    bool span;
    const char* expected;
  } cases[] = {
      // Plain text takes the style of the character before it; at the start, after it.
      {5, 5, "!", false, "<span style=\"font-weight:bold\">Hello!</span> world"},
      {0, 0, ">", false, "<span style=\"font-weight:bold\">&gt;Hello</span> world"},
      {0, -1, "new", false, "<span style=\"font-weight:bold\">new</span>"},
      // Span text keeps its own styles.
      {6, 11, "<span style=\"font-style:italic\">all</span>", true,
       "<span style=\"font-weight:bold\">Hello</span> <span style=\"font-style:italic\">all</span>"},
  };
  for (const auto& c : cases) {
    VString span = bold;
    ASSERT_TRUE(parser->ReplaceRange(span, c.start, c.end, V(c.text), c.span)) << c.text;
    EXPECT_EQ(U(span), c.expected) << c.text;
  }
  VString part;
  ASSERT_TRUE(parser->GetRange(bold, 3, -1, part));
  EXPECT_EQ(U(part), "<span style=\"font-weight:bold\">lo</span> world");
  // A range that ends before it starts is refused.
  EXPECT_FALSE(parser->GetRange(bold, 4, 2, part));

  VString styled = bold;
  VTextStyle underline;
  underline.SetUnderline(true);
  ASSERT_TRUE(parser->ApplyStyle(styled, 4, 7, underline));
  EXPECT_EQ(U(styled),
            "<span style=\"font-weight:bold\">Hell</span><span style=\"font-weight:bold;text-decoration:underline\">o"
            "</span><span style=\"text-decoration:underline\"> w</span>orld");
}

TEST(SpanText, TheStyleOfARangeTellsWhatDiffersOverIt) {
  const VString span = V("<span style=\"font-family:'Serif';font-weight:bold\">ab</span>"
                         "<span style=\"font-family:'Sans';color:#00FF00\">cd</span>");
  VTextStyle style;
  uLONG mixed = 0;
  ASSERT_TRUE(VSpanTextParser::Get()->GetRangeStyle(span, 0, 4, style, mixed));
  EXPECT_EQ(mixed, kSpanFontName | kSpanBold | kSpanColor);
  ASSERT_TRUE(VSpanTextParser::Get()->GetRangeStyle(span, 2, 4, style, mixed));
  EXPECT_EQ(mixed, 0u);
  EXPECT_EQ(U(style.GetFontName()), "Sans");
  EXPECT_EQ(style.GetBold(), VTextStyle::kOff);
  EXPECT_EQ(style.GetColor().GetGreen(), 255);
}

TEST(SpanText, CSSColoursReadInTheirForms) {
  struct Case {
    const char* text;
    bool ok;
    int red, green, blue;
  } cases[] = {{"#336699", true, 0x33, 0x66, 0x99}, {"#f0a", true, 0xFF, 0x00, 0xAA}, {"rgb(1,2,3)", true, 1, 2, 3},
               {" Navy ", true, 0, 0, 0x80},        {"#12345", false, 0, 0, 0},        {"blu", false, 0, 0, 0}};
  for (const auto& c : cases) {
    VColor color;
    EXPECT_EQ(ParseCSSColor(V(c.text), color), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(color.GetRed(), c.red) << c.text;
    EXPECT_EQ(color.GetGreen(), c.green) << c.text;
    EXPECT_EQ(color.GetBlue(), c.blue) << c.text;
  }
}
