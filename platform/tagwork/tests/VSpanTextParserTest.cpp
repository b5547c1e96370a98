#include "platform/tagwork/VSpanTextParser.h"

#include <gtest/gtest.h>

using namespace nexa;

namespace {

std::string SpanU(const VString& s) { return s.ToUTF8(); }
VString V(const char* s) { return VString(s); }

}  // namespace

TEST(SpanText, MarkupReadsAsPlainTextWithStyledRuns) {
  VString plain;
  std::vector<VTextStyle> styles;
  ASSERT_TRUE(VSpanTextParser::Get()->Parse(
      V("a<span style=\"font-weight:bold;color:#FF0000\">b<span style=\"font-style:italic\">c</span></span>"
        "&lt;&amp;&gt;<br/>d"),
      plain, styles));
  EXPECT_EQ(SpanU(plain), "abc<&>\rd");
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
    EXPECT_EQ(SpanU(span), bad);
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
    EXPECT_EQ(SpanU(span), c.expected) << c.text;
  }
  VString part;
  ASSERT_TRUE(parser->GetRange(bold, 3, -1, part));
  EXPECT_EQ(SpanU(part), "<span style=\"font-weight:bold\">lo</span> world");
  // A range that ends before it starts is refused.
  EXPECT_FALSE(parser->GetRange(bold, 4, 2, part));

  VString styled = bold;
  VTextStyle underline;
  underline.SetUnderline(true);
  ASSERT_TRUE(parser->ApplyStyle(styled, 4, 7, underline));
  EXPECT_EQ(SpanU(styled),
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
  EXPECT_EQ(SpanU(style.GetFontName()), "Sans");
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

namespace {

// Computes an expression as its source in capitals, and counts the calls.
struct UpperDelegate : IDocSpanTextRef {
  int evaluations = 0;
  void IDSTR_FormatExpression(VString&, void*) override {}
  void IDSTR_Eval(sLONG, const VString& source, VString& out, void*) override {
    ++evaluations;
    out = V(("=" + SpanU(source)).c_str());
  }
  bool IDSTR_OnClick(sLONG, const VString&) override { return false; }
};

}  // namespace

TEST(SpanText, ReferencesReadAndWriteBackByteForByte) {
  VSpanTextParser* parser = VSpanTextParser::Get();
  const VString span = V(
      "Total: <ref kind=\"0\" src=\"vTotal*2\">84</ref>, see <a href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\">"
      "<span style=\"font-weight:bold\">the</span> page</a>.");
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> refs;
  ASSERT_TRUE(parser->Parse(span, plain, styles, refs));
  EXPECT_EQ(SpanU(plain), "Total: 84, see the page.");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].kind, VTextReference::kExpression);
  EXPECT_EQ(SpanU(refs[0].source), "vTotal*2");
  EXPECT_EQ(std::make_pair(refs[0].begin, refs[0].end), std::make_pair(7, 9));
  EXPECT_EQ(refs[1].kind, VTextReference::kURL);
  EXPECT_EQ(SpanU(refs[1].source), "https://x.example/?a=1&b=\"2\"");
  EXPECT_EQ(std::make_pair(refs[1].begin, refs[1].end), std::make_pair(15, 23));
  VString back;
  parser->Generate(plain, styles, refs, back);
  EXPECT_EQ(SpanU(back), SpanU(span));
  // A range that crosses a reference keeps the part of it.
  VString part;
  ASSERT_TRUE(parser->GetRange(span, 8, 12, part));
  EXPECT_EQ(SpanU(part), "<ref kind=\"0\" src=\"vTotal*2\">4</ref>, s");
  // An unclosed reference does not read.
  EXPECT_FALSE(parser->GetPlainText(V("a <ref kind=\"0\" src=\"x\">b"), plain));
  EXPECT_FALSE(parser->GetPlainText(V("a </a>"), plain));
  // An empty one keeps a character, so as not to be lost.
  ASSERT_TRUE(parser->Parse(V("<a href=\"u\"></a>"), plain, styles, refs));
  EXPECT_EQ(SpanU(plain), "\xC2\xA0");
  ASSERT_EQ(refs.size(), 1u);
}

TEST(SpanText, ReferencesAreInsertedFoundComputedAndFrozen) {
  VSpanTextParser* parser = VSpanTextParser::Get();
  UpperDelegate delegate;
  VDocSpanTextRef::SetDelegate(&delegate);
  VString span = V("<span style=\"font-style:italic\">one two</span>");
  VTextReference expression;
  expression.source = V("a+b");
  // Over "two": the reference shows a no-break space until computed, in the italic around it.
  ASSERT_TRUE(parser->InsertReference(span, 4, 7, expression, VString()));
  EXPECT_EQ(SpanU(span), "<span style=\"font-style:italic\">one </span><ref kind=\"0\" src=\"a+b\">"
                     "<span style=\"font-style:italic\">\xC2\xA0</span></ref>");
  VTextReference found;
  EXPECT_TRUE(parser->FindReference(span, 0, -1, VTextReference::kExpression, found));
  EXPECT_EQ(found.begin, 4);
  EXPECT_FALSE(parser->FindReference(span, 0, -1, VTextReference::kURL, found));
  EXPECT_FALSE(parser->FindReference(span, 0, 4, -1, found)) << "before it";
  EXPECT_TRUE(parser->FindReference(span, 4, 4, -1, found)) << "a caret on it";
  ASSERT_TRUE(parser->ComputeExpressions(span, 0, -1, true, false, nullptr));
  EXPECT_EQ(delegate.evaluations, 1);
  VString plain;
  ASSERT_TRUE(parser->GetPlainText(span, plain));
  EXPECT_EQ(SpanU(plain), "one =a+b");
  // Shown as their sources, or computed again.
  ASSERT_TRUE(parser->GetPlainText(span, plain, kRefsShowSources, nullptr));
  EXPECT_EQ(SpanU(plain), "one a+b");
  ASSERT_TRUE(parser->GetPlainText(span, plain, kRefsShowValues, &delegate));
  EXPECT_EQ(delegate.evaluations, 2);
  // Frozen: the value stays, as plain text of its style.
  ASSERT_TRUE(parser->ComputeExpressions(span, 0, -1, false, true, nullptr));
  EXPECT_EQ(SpanU(span), "<span style=\"font-style:italic\">one =a+b</span>");
  EXPECT_FALSE(parser->FindReference(span, 0, -1, -1, found));
  // A link over an empty range is put in before the text.
  VTextReference link;
  link.kind = VTextReference::kURL;
  link.source = V("mailto:a@b.c");
  VString text = V("mail");
  ASSERT_TRUE(parser->InsertReference(text, 0, 0, link, V("me")));
  EXPECT_EQ(SpanU(text), "<a href=\"mailto:a@b.c\">me</a>mail");
  VDocSpanTextRef::SetDelegate(nullptr);
}
