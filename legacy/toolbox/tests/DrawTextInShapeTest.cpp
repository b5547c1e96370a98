#include <gtest/gtest.h>

#include "legacy/toolbox/text/DrawTextInShape.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"

namespace {

// A context measuring in a fixed font.
struct ShapeContext {
  nexa::VRefPtr<nexa::VGraphicContext> gc = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::CreateForComputingMetrics());
  ShapeContext() {
    auto font = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(nexa::VString("DejaVu Sans"), nexa::KFS_NORMAL, 10));
    gc->SetFont(font.Get());
  }
  nexa::GReal Width(const char16_t* text) const { return gc->GetTextWidth(nexa::VString(std::u16string_view(text))); }
};

}  // namespace

TEST(DrawTextInShape, LinesEndAtLineBreaksAndWrapAtSpacesOrWithinAWordWiderThanTheShape) {
  ShapeContext c;
  const nexa::GReal word = c.Width(u"word");
  // Room for "word word" but not a third word.
  const nexa::VRect shape(10, 20, c.Width(u"word word") + 1, 200);
  const auto lines = oldbox::LayoutTextInShape(c.gc.Get(), u"word word word\rlast\r\nend", 0, shape);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, u"word word");
  EXPECT_EQ(lines[1].text, u"word");
  EXPECT_EQ(lines[2].text, u"last");
  EXPECT_EQ(lines[3].text, u"end") << "a carriage return and line feed end one line";
  EXPECT_GT(lines[1].baseline, lines[0].baseline);
  EXPECT_EQ(lines[3].baseline - lines[2].baseline, lines[1].baseline - lines[0].baseline);
  EXPECT_GT(lines[0].baseline, shape.GetTop());
  // A word wider than the shape is cut where its characters stop fitting.
  const auto cut = oldbox::LayoutTextInShape(c.gc.Get(), u"wordword", 0, nexa::VRect(0, 0, word + 1, 200));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].text, u"word");
  EXPECT_EQ(cut[1].text, u"word");
  // Narrower than a character: one character a line, never none.
  EXPECT_EQ(oldbox::LayoutTextInShape(c.gc.Get(), u"ab", 0, nexa::VRect(0, 0, 1, 200)).size(), 2u);
}

TEST(DrawTextInShape, LinesAlignLeftCentredOrRightAndThoseBelowTheShapeAreLeftOut) {
  ShapeContext c;
  const nexa::VRect shape(10, 0, 200, 200);
  const nexa::GReal w = c.Width(u"middle");
  struct Case {
    nexa::sLONG alignment;
    nexa::GReal x;
  } cases[] = {{0, 10}, {1, 10 + (200 - w) / 2}, {2, 210 - w}, {7, 10}};
  for (const Case& k : cases) {
    const auto lines = oldbox::LayoutTextInShape(c.gc.Get(), u"middle", k.alignment, shape);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].x, k.x) << k.alignment;
  }
  // A shape one line high keeps the first line alone; the first line is drawn even in a shape too low for it.
  const auto first = oldbox::LayoutTextInShape(c.gc.Get(), u"one\rtwo\rthree", 0, nexa::VRect(0, 0, 200, 12));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, u"one");
  EXPECT_EQ(oldbox::LayoutTextInShape(c.gc.Get(), u"one\rtwo", 0, nexa::VRect(0, 0, 200, 2)).size(), 1u);
  EXPECT_TRUE(oldbox::LayoutTextInShape(nullptr, u"one", 0, shape).empty());
}

TEST(DrawTextInShape, TheTextIsDrawnInsideTheShapeInTheTextColour) {
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(120, 60));
  surface->Clear(nexa::VColor(255, 255, 255));
  auto gc = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  auto font = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(nexa::VString("DejaVu Sans"), nexa::KFS_BOLD, 14));
  gc->SetFont(font.Get());
  gc->SetTextColor(nexa::VColor(255, 0, 0));
  oldbox::DrawTextInShape(gc.Get(), u"MMMM", 2, nexa::VRect(60, 20, 60, 30));
  gc->EndUsingContext();
  bool inkedLeft = false, inkedRight = false;
  for (nexa::sLONG y = 0; y < 60; ++y)
    for (nexa::sLONG x = 0; x < 120; ++x) {
      const nexa::VColor p = surface->GetPixelColor(x, y);
      if (p.GetRed() > 150 && p.GetGreen() < 100) (x < 60 || y < 20 ? inkedLeft : inkedRight) = true;
    }
  EXPECT_TRUE(inkedRight) << "the text is drawn, right-aligned in the shape";
  EXPECT_FALSE(inkedLeft) << "nothing outside the shape";
}

// A shape lower than its first line, and a character wider than the shape: what does not fit is
// cut at the shape's edges, never drawn over what lies around it.
TEST(DrawTextInShape, NothingIsDrawnOutsideTheShape) {
  struct Case {
    const char16_t* text;
    nexa::VRect shape;
  } cases[] = {{u"Mg\rsecond line", nexa::VRect(20, 20, 80, 8)}, {u"W", nexa::VRect(40, 10, 6, 40)}};
  for (const Case& c : cases) {
    auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(120, 60));
    surface->Clear(nexa::VColor(255, 255, 255));
    auto gc = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    auto font = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(nexa::VString("DejaVu Sans"), nexa::KFS_BOLD, 24));
    gc->SetFont(font.Get());
    gc->SetTextColor(nexa::VColor(0, 0, 0));
    oldbox::DrawTextInShape(gc.Get(), c.text, 0, c.shape);
    gc->EndUsingContext();
    nexa::sLONG inside = 0, outside = 0;
    for (nexa::sLONG y = 0; y < 60; ++y)
      for (nexa::sLONG x = 0; x < 120; ++x)
        if (surface->GetPixelColor(x, y).GetRed() < 200)
          ++(x >= c.shape.GetLeft() && x < c.shape.GetRight() && y >= c.shape.GetTop() && y < c.shape.GetBottom() ? inside
                                                                                                             : outside);
    EXPECT_GT(inside, 0) << "the first line is drawn";
    EXPECT_EQ(outside, 0) << "ink outside the shape";
  }
}

// Long words and long lines wrap as short ones do, whatever their length.
TEST(DrawTextInShape, LongWordsAndLongLinesWrapToTheWidth) {
  ShapeContext c;
  const nexa::GReal x = c.Width(u"x");
  const nexa::GReal width = c.Width(u"xxxxxxxxxx") + x / 2;  // ten characters a line
  const std::u16string word(2005, u'x');
  const auto cut = oldbox::LayoutTextInShape(c.gc.Get(), word, 0, nexa::VRect(0, 0, width, 1e6));
  ASSERT_EQ(cut.size(), 201u);
  for (size_t i = 0; i + 1 < cut.size(); ++i) ASSERT_EQ(cut[i].text.size(), 10u) << i;
  EXPECT_EQ(cut.back().text, u"xxxxx");
  // Words of four with their spaces: two a line ("xxxx xxxx" is nine characters).
  std::u16string words;
  for (int i = 0; i < 1000; ++i) words += i ? u" xxxx" : u"xxxx";
  const auto lines = oldbox::LayoutTextInShape(c.gc.Get(), words, 2, nexa::VRect(0, 0, width, 1e6));
  ASSERT_EQ(lines.size(), 500u);
  EXPECT_EQ(lines[0].text, u"xxxx xxxx");
  EXPECT_EQ(lines[499].text, u"xxxx xxxx");
  EXPECT_NEAR(lines[0].x, width - c.Width(u"xxxx xxxx"), 0.01) << "right-aligned on its measured width";
}
