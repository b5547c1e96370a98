// The widths a painter's font buffer measures once per character and factor.
#include <gtest/gtest.h>

#include <vector>

#include "legacy/toolbox/graphics/VFontBuffer.h"
#include "platform/pictor/VDrawSurface.h"

using namespace oldbox;

namespace {

// Counts the painter's updates, and sizes the font by the factor as a painter does.
struct CountingPainter : VFontBuffer::Measurer {
  win32::HDC dc;
  win32::HFONT font = nullptr;
  std::vector<double> updates;
  explicit CountingPainter(win32::HDC d) : dc(d) {}
  ~CountingPainter() override {
    win32::SelectObject(dc, win32::GetStockObject(win32::SYSTEM_FONT));
    if (font) win32::DeleteObject(font);
  }
  void UpdateFontHandle(double factor) override {
    updates.push_back(factor);
    win32::LOGFONTW lf;
    lf.lfHeight = -int(16 * factor);
    const char16_t face[] = u"Arial";
    for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
    win32::HFONT next = win32::CreateFontIndirectW(&lf);
    win32::SelectObject(dc, next);
    if (font) win32::DeleteObject(font);
    font = next;
  }
};

struct Screen {
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  win32::HDC dc;
  Screen() {
    surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(8, 8));
    dc = win32::CreateSurfaceDC(surface.Get());
  }
  ~Screen() { win32::DeleteDC(dc); }
};

}  // namespace

TEST(VFontBuffer, MeasuresEachCharacterOncePerFactor) {
  Screen screen;
  CountingPainter painter(screen.dc);
  VFontBuffer buffer(7, nullptr, 16, 1);
  EXPECT_EQ(buffer.GetAscent(), -1);
  EXPECT_EQ(buffer.GetPainterId(), 7u);
  EXPECT_EQ(buffer.CountPages(), 0);
  const uWORD a = buffer.GetCharWidth(u'A', &painter, screen.dc, 1.0);
  EXPECT_GT(a, 0);
  EXPECT_EQ(buffer.GetCharWidth(u'A', &painter, screen.dc, 1.0), a);
  EXPECT_EQ(painter.updates, std::vector<double>{1.0});
  // Another page for a character of another block.
  buffer.GetCharWidth(0x4E00, &painter, screen.dc, 1.0);
  EXPECT_EQ(buffer.CountPages(), 2);
  // At twice the size the width is measured again, and the first stays as it was.
  const uWORD doubled = buffer.GetCharWidth(u'A', &painter, screen.dc, 2.0);
  EXPECT_GT(doubled, a);
  EXPECT_EQ(painter.updates.back(), 2.0);
  const size_t asked = painter.updates.size();
  EXPECT_EQ(buffer.GetCharWidth(u'A', &painter, screen.dc, 1.0), a);
  EXPECT_EQ(buffer.GetCharWidth(u'A', &painter, screen.dc, 2.0), doubled);
  EXPECT_EQ(painter.updates.size(), asked);
  // A width of nothing is a width measured too.
  buffer.GetCharWidth(0x200B, &painter, screen.dc, 1.0);
  const size_t afterSpace = painter.updates.size();
  buffer.GetCharWidth(0x200B, &painter, screen.dc, 1.0);
  EXPECT_EQ(painter.updates.size(), afterSpace);
  // Many at once, at the factor 1.
  const UniChar text[3] = {u'A', u'A', 0x4E00};
  sLONG widths[3] = {};
  buffer.GetCharWidths(text, widths, 3, &painter, screen.dc);
  EXPECT_EQ(widths[0], a);
  EXPECT_EQ(widths[1], a);
  EXPECT_EQ(painter.updates.size(), afterSpace);
}

TEST(VFontBuffer, NewBuffersStartEmptyAndKnowSymbolSets) {
  Screen screen;
  CountingPainter painter(screen.dc);
  VFontBuffer first(1, nullptr, 16, 0);
  first.GetCharWidth(u'A', &painter, screen.dc, 1.0);
  VFontBuffer second(1, nullptr, 16, 0, win32::SYMBOL_CHARSET);
  EXPECT_EQ(second.CountPages(), 0);
  EXPECT_TRUE(second.IsSymbolFont());
  EXPECT_FALSE(first.IsSymbolFont());
  second.GetCharWidth(u'A', &painter, screen.dc, 1.0);
  EXPECT_EQ(painter.updates.size(), 2u);
  // A DC that cannot measure leaves the width unmeasured (and says 0).
  EXPECT_EQ(second.GetCharWidth(u'B', &painter, nullptr, 1.0), 0);
  second.SetMetrics(11, 3, 2);
  EXPECT_EQ(second.GetAscent() + second.GetDescent(), 14);
  EXPECT_GE(second.Touch(), second.GetLastUse() - 1);
}
