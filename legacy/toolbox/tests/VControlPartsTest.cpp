// The standard control parts as the looks draw them, probed pixel by pixel on off-screen
// painters.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/winlook/XWinSystem.h"

using namespace oldbox;
using win32::COLORREF;
using win32::RGB;

namespace {

constexpr COLORREF kPartRed = RGB(255, 0, 0);
constexpr COLORREF kPartBlue = RGB(0, 0, 255);

struct Title : VStr<255> {
  explicit Title(const char* text) { SetAnsiCString(text); }
};

// A colour icon of one colour, w × h, every pixel in its mask.
std::vector<uBYTE> SolidIcon(sLONG w, sLONG h, COLORREF colour) {
  const auto c = [](uBYTE v) { return uWORD(v * 0x101); };
  return MakeColorIconData(w, h, std::vector<uBYTE>(size_t(w * h), 1), std::vector<bool>(size_t(w * h), true),
                           {{0, 0xFFFF, 0xFFFF, 0xFFFF},
                            {1, c(win32::GetRValue(colour)), c(win32::GetGValue(colour)), c(win32::GetBValue(colour))}});
}

class ControlPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGraphics();
    fHostBefore = GetHostResourceFile();
    SetHostResourceFile(&fIcons);
  }
  void TearDown() override {
    SetHostResourceFile(fHostBefore);
    ShutdownGraphics();
  }
  void AddIcon(const char* name, sWORD id, sLONG w, sLONG h, COLORREF colour) {
    VStr<63> text;
    text.SetAnsiCString(name);
    const std::vector<uBYTE> data = SolidIcon(w, h, colour);
    fIcons.AddResource(kColorIconType, id, &text, data.data(), sLONG(data.size()));
  }
  // A white painter of the current Windows look.
  static std::unique_ptr<VOffscreenPainter> Canvas(sLONG w, sLONG h) {
    auto p = std::make_unique<VOffscreenPainter>(sWORD(w), sWORD(h), 32);
    p->SetLook(6);
    p->SetFillRGB(RGB(255, 255, 255));
    p->FillRect(0, 0, w, h);
    return p;
  }
  static COLORREF At(VPainter& p, sLONG x, sLONG y) { return win32::GetPixel(p.GetDC(), x, y); }
  // The pixels of the colour within (x, y, w, h): how many, and their bounds.
  struct Ink {
    sLONG count = 0, left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  };
  static Ink InkOf(VPainter& p, COLORREF colour, sLONG x, sLONG y, sLONG w, sLONG h) {
    Ink ink;
    for (sLONG j = y; j < y + h; ++j)
      for (sLONG i = x; i < x + w; ++i)
        if (At(p, i, j) == colour) {
          ++ink.count;
          ink.left = std::min(ink.left, i), ink.top = std::min(ink.top, j);
          ink.right = std::max(ink.right, i), ink.bottom = std::max(ink.bottom, j);
        }
    return ink;
  }
  static std::vector<COLORREF> Pixels(VPainter& p, sLONG w, sLONG h) {
    std::vector<COLORREF> all;
    for (sLONG j = 0; j < h; ++j)
      for (sLONG i = 0; i < w; ++i) all.push_back(At(p, i, j));
    return all;
  }
  static VLookHandler& Classic() { return *GetLookHandlerEntry(2); }
  static COLORREF C(uLONG index) { return Classic().GetColor(index); }

  FakeResourceFile fIcons;
  VResourceFile* fHostBefore = nullptr;
};

}  // namespace

TEST_F(ControlPartsTest, AHeldPushButtonIsSunkenWithItsTitleMovedOnePixel) {
  const Title title("Go");
  Ink ink[2];
  for (sLONG state : {0, 1}) {
    auto p = Canvas(60, 30);
    EXPECT_TRUE(Classic().DrawPart(p.get(), kPartPushButton, state, 5, 5, 50, 20, &title, nullptr));
    // The top-left edge: highlight when raised, black when sunken.
    EXPECT_EQ(At(*p, 5, 5), state == 0 ? C(20) : C(10)) << state;
    EXPECT_EQ(At(*p, 5, 15), state == 0 ? C(20) : C(10)) << state;
    // The outer bottom-right edge: black when raised, highlight when sunken.
    EXPECT_EQ(At(*p, 54, 15), state == 0 ? C(10) : C(20)) << state;
    // Held in, the face is a half-tone of the face colour and white.
    const COLORREF a = At(*p, 8, 8), b = At(*p, 9, 8);
    if (state == 0) {
      EXPECT_EQ(a, C(17));
      EXPECT_EQ(b, C(17));
    } else {
      EXPECT_NE(a, b);
      EXPECT_TRUE((a == C(17) && b == C(0)) || (a == C(0) && b == C(17)));
    }
    ink[state] = InkOf(*p, C(25), 8, 8, 44, 14);
    ASSERT_GT(ink[state].count, 0) << state;
  }
  EXPECT_EQ(ink[1].left, ink[0].left + 1);
  EXPECT_EQ(ink[1].top, ink[0].top + 1);
  EXPECT_EQ(ink[1].count, ink[0].count);
}

TEST_F(ControlPartsTest, CheckBoxesTakeTheirStatesIconAndOnlyTheDisabledTitleIsEmbossed) {
  AddIcon("WinCheckDisabledChecked", 300, 12, 12, kPartRed);
  AddIcon("WinCheckDisabledNormal", 301, 12, 12, kPartBlue);
  const Title title("Box");
  auto p = Canvas(90, 20);
  Classic().DrawPart(p.get(), kPartCheckBox, kStateDisabledChecked, 0, 0, 90, 20, &title, nullptr);
  EXPECT_EQ(At(*p, 4, 4), kPartRed);
  EXPECT_EQ(At(*p, 15, 15), kPartRed);
  EXPECT_EQ(InkOf(*p, kPartRed, 0, 0, 90, 20).count, 144);
  EXPECT_GT(InkOf(*p, C(25), 20, 0, 70, 20).count, 0);
  EXPECT_EQ(InkOf(*p, C(29), 20, 0, 70, 20).count, 0);

  auto q = Canvas(90, 20);
  Classic().DrawPart(q.get(), kPartCheckBox, kStateDisabled, 0, 0, 90, 20, &title, nullptr);
  EXPECT_EQ(At(*q, 4, 4), kPartBlue);
  EXPECT_GT(InkOf(*q, C(29), 20, 0, 70, 20).count, 0);
  // A state without an icon of its own: nothing of the others is drawn.
  auto r = Canvas(90, 20);
  Classic().DrawPart(r.get(), kPartRadioButton, kStateChecked, 0, 0, 90, 20, nullptr, nullptr);
  EXPECT_EQ(InkOf(*r, kPartRed, 0, 0, 90, 20).count + InkOf(*r, kPartBlue, 0, 0, 90, 20).count, 0);
}

TEST_F(ControlPartsTest, InactiveArrowsShowTheirFaceWithoutTheArrow) {
  AddIcon("ArrowLeft", 310, 5, 5, kPartRed);
  struct Case {
    sLONG state;
    bool arrow;
  } cases[] = {{kStateNormal, true}, {kStatePushed, true}, {kStateInactive, false}, {kStateHot, false}};
  for (const Case& c : cases) {
    auto p = Canvas(20, 20);
    Classic().DrawPart(p.get(), kPartArrowLeft, c.state, 2, 2, 16, 16, nullptr, nullptr);
    const Ink red = InkOf(*p, kPartRed, 0, 0, 20, 20);
    EXPECT_EQ(red.count, c.arrow ? 25 : 0) << c.state;
    if (c.state == kStateNormal) {
      // Centred in the inner rectangle (3, 3, 13, 13).
      EXPECT_EQ(red.left, 3 + 13 / 2 - 2);
      EXPECT_EQ(red.top, 3 + 13 / 2 - 2);
    }
    if (!c.arrow) {
      EXPECT_EQ(At(*p, 10, 10), C(17)) << c.state;
    }
  }
  // Disabled, the arrow is embossed: shaded, not in its colours.
  auto p = Canvas(20, 20);
  Classic().DrawPart(p.get(), kPartArrowLeft, kStateDisabled, 2, 2, 16, 16, nullptr, nullptr);
  EXPECT_EQ(InkOf(*p, kPartRed, 0, 0, 20, 20).count, 0);
  EXPECT_EQ(InkOf(*p, C(21), 4, 4, 12, 12).count, 25);
}

TEST_F(ControlPartsTest, AHeaderShowsOneSortMarkAscendingFirst) {
  std::vector<COLORREF> drawn[4];
  for (sLONG flags = 0; flags < 4; ++flags) {
    auto p = Canvas(60, 20);
    VHeaderPartInfo info(flags);
    Classic().DrawPart(p.get(), kPartHeader, kStateNormal, 0, 0, 60, 20, nullptr, &info);
    drawn[flags] = Pixels(*p, 60, 20);
    // The mark's rows: one pixel at the tip, seven at the base.
    const Ink mark = InkOf(*p, C(21), 46, 4, 10, 10);
    if (flags == 0) {
      EXPECT_EQ(mark.count, 0);
      continue;
    }
    // Four rows growing from the tip, each line without its end point as the painter draws lines.
    EXPECT_EQ(mark.count, 0 + 2 + 4 + 6) << flags;
    const bool ascending = flags & 1;
    EXPECT_EQ(At(*p, 48 + 3, ascending ? 9 : 10), C(21)) << flags;
    EXPECT_EQ(At(*p, 48, ascending ? 11 : 8), C(21)) << flags;
    EXPECT_EQ(At(*p, 48, ascending ? 10 : 9), C(17)) << flags;
  }
  EXPECT_EQ(drawn[3], drawn[1]);
  EXPECT_NE(drawn[2], drawn[1]);
}

TEST_F(ControlPartsTest, PartKindsByTheirShapes) {
  // Kinds without a drawing of their own: white framed in black.
  for (uLONG kind : {37u, 38u, 42u, 46u, 200u}) {
    auto p = Canvas(20, 20);
    p->SetFillRGB(RGB(0, 255, 0));
    p->FillRect(0, 0, 20, 20);
    EXPECT_TRUE(Classic().DrawPart(p.get(), kind, 0, 2, 2, 10, 8, nullptr, nullptr));
    EXPECT_EQ(At(*p, 2, 2), RGB(0, 0, 0)) << kind;
    EXPECT_EQ(At(*p, 11, 9), RGB(0, 0, 0)) << kind;
    EXPECT_EQ(At(*p, 6, 5), RGB(255, 255, 255)) << kind;
    EXPECT_EQ(At(*p, 12, 10), RGB(0, 255, 0)) << kind;
  }
  // A separator of width 0 is vertical, its highlight one pixel right; otherwise horizontal.
  auto v = Canvas(20, 20);
  Classic().DrawPart(v.get(), kPartSeparator, 0, 5, 2, 0, 10, nullptr, nullptr);
  EXPECT_EQ(At(*v, 5, 6), C(21));
  EXPECT_EQ(At(*v, 6, 6), C(20));
  EXPECT_EQ(At(*v, 8, 2), RGB(255, 255, 255));
  auto hz = Canvas(20, 20);
  Classic().DrawPart(hz.get(), kPartSeparator, 0, 2, 5, 10, 3, nullptr, nullptr);
  EXPECT_EQ(At(*hz, 6, 5), C(21));
  EXPECT_EQ(At(*hz, 6, 6), C(20));
  // A tool-bar button is flat when normal or disabled, raised when hot.
  for (sLONG state : {kStateNormal, kStateDisabled, kStateHot}) {
    auto p = Canvas(30, 30);
    Classic().DrawPart(p.get(), kPartToolButton, state, 2, 2, 20, 20, nullptr, nullptr);
    EXPECT_EQ(At(*p, 2, 10), state == kStateHot ? C(20) : C(17)) << state;
    EXPECT_EQ(At(*p, 21, 10), state == kStateHot ? C(21) : C(17)) << state;
  }
  // The disclosure box: a minus when open, a plus when closed.
  for (bool open : {false, true}) {
    auto p = Canvas(20, 20);
    VHeaderPartInfo anything;
    Classic().DrawPart(p.get(), kPartDisclosure, 0, 0, 0, 20, 20, nullptr, open ? &anything : nullptr);
    // The box at (6, 6, 9, 9): its middle row and column (lines end before their last point).
    EXPECT_EQ(At(*p, 6, 6), C(21));
    EXPECT_EQ(At(*p, 9, 10), C(10));
    EXPECT_EQ(At(*p, 10, 8), open ? C(0) : C(10)) << open;
    EXPECT_EQ(At(*p, 10, 11), open ? C(0) : C(10)) << open;
  }
  // A scroll track is a half-tone of the scroll bar colour and white.
  auto t = Canvas(10, 10);
  Classic().DrawPart(t.get(), kPartScrollTrackV, 0, 0, 0, 10, 10, nullptr, nullptr);
  EXPECT_NE(At(*t, 3, 3), At(*t, 4, 3));
}

TEST_F(ControlPartsTest, ThePrintingLookDrawsCheckMarksAsLines) {
  VLookHandler& print = *GetLookHandlerEntry(7);
  VLookHandler& mac = *GetLookHandlerEntry(1);
  AddIcon("WinCheckChecked", 320, 12, 12, kPartRed);  // never used by these looks
  for (VLookHandler* look : {&print, &mac}) {
    const sLONG reach = look == &print ? 11 : 12;
    auto p = Canvas(40, 20);
    EXPECT_TRUE(look->DrawPart(p.get(), kPartCheckBox, kStateChecked, 0, 0, 40, 20, nullptr, nullptr));
    EXPECT_EQ(InkOf(*p, kPartRed, 0, 0, 40, 20).count, 0);
    // The 12 × 12 box at (4, 4), its cross from corner to corner.
    EXPECT_EQ(At(*p, 4, 4), RGB(0, 0, 0));
    EXPECT_EQ(At(*p, 15, 15), RGB(0, 0, 0));
    EXPECT_EQ(At(*p, 16, 10), RGB(255, 255, 255));
    EXPECT_EQ(At(*p, 4 + 5, 4 + 5), RGB(0, 0, 0));
    EXPECT_EQ(At(*p, 4 + reach - 5, 4 + 5), RGB(0, 0, 0));
    EXPECT_EQ(At(*p, 4 + 5, 4 + 2), RGB(255, 255, 255));
    // Mixed: the box filled with palette colour 3, no cross.
    auto m = Canvas(40, 20);
    look->DrawPart(m.get(), kPartCheckBox, kStateMixed, 0, 0, 40, 20, nullptr, nullptr);
    EXPECT_EQ(At(*m, 9, 9), m->GetLookColor(3));
    // Disabled: a grey box.
    auto d = Canvas(40, 20);
    look->DrawPart(d.get(), kPartRadioButton, kStateDisabled, 0, 0, 40, 20, nullptr, nullptr);
    EXPECT_EQ(At(*d, 4, 4), d->GetLookColor(29));
    // No bevel button here.
    auto b = Canvas(20, 20);
    look->DrawPart(b.get(), kPartBevelButton, 0, 2, 2, 10, 10, nullptr, nullptr);
    EXPECT_EQ(At(*b, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(At(*b, 6, 6), RGB(255, 255, 255));
  }
  // A printed scroll arrow looks the same disabled as normal, and has its arrow in lines.
  std::vector<COLORREF> drawn[2];
  for (int i = 0; i < 2; ++i) {
    auto p = Canvas(16, 16);
    print.DrawPart(p.get(), kPartArrowUp, i == 0 ? kStateNormal : kStateDisabled, 0, 0, 16, 16, nullptr, nullptr);
    drawn[i] = Pixels(*p, 16, 16);
    // In the painter's own colour 21, lines ending before their last point.
    EXPECT_EQ(InkOf(*p, p->GetLookColor(21), 2, 2, 12, 12).count, 0 + 2 + 4 + 6);
  }
  EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(ControlPartsTest, CopThumbsHaveGripLinesOnlyWhenWideEnough) {
  VLookHandler& cop = *GetLookHandlerEntry(4);
  for (sLONG width : {8, 9, 10, 14}) {
    auto p = Canvas(30, 40);
    EXPECT_TRUE(cop.DrawPart(p.get(), kPartScrollThumbV, kStateNormal, 2, 2, width, 30, nullptr, nullptr));
    const sLONG grips = InkOf(*p, cop.GetColor(53), 2, 2, width, 30).count;
    EXPECT_EQ(grips > 0, width >= 10) << width;
    EXPECT_EQ(At(*p, 2, 2), cop.GetColor(56)) << width;
  }
  // Arrows of an inactive scroll bar are not drawn at all.
  auto p = Canvas(20, 20);
  const std::vector<COLORREF> before = Pixels(*p, 20, 20);
  cop.DrawPart(p.get(), kPartArrowDown, kStateInactive, 2, 2, 16, 16, nullptr, nullptr);
  EXPECT_EQ(Pixels(*p, 20, 20), before);
  cop.DrawPart(p.get(), kPartArrowDown, kStateNormal, 2, 2, 16, 16, nullptr, nullptr);
  EXPECT_NE(Pixels(*p, 20, 20), before);
  // A drop-down field of 25 pixels or less has no left highlight nor button separator.
  for (sLONG width : {40, 25}) {
    auto f = Canvas(50, 20);
    cop.DrawPart(f.get(), kPartComboBox, kStateNormal, 0, 0, width, 18, nullptr, nullptr);
    EXPECT_EQ(At(*f, 2, 8) == cop.GetColor(0), width > 25) << width;
    EXPECT_EQ(At(*f, width - 22, 8) == cop.GetColor(41), width > 25) << width;
  }
  // Headers and disclosure boxes are plain rectangles here; kind 37 a raised face.
  auto h = Canvas(20, 20);
  VHeaderPartInfo info(1);
  cop.DrawPart(h.get(), kPartHeader, 0, 2, 2, 10, 10, nullptr, &info);
  EXPECT_EQ(At(*h, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(At(*h, 6, 6), RGB(255, 255, 255));
  auto k = Canvas(20, 20);
  cop.DrawPart(k.get(), 37, 0, 2, 2, 10, 10, nullptr, nullptr);
  EXPECT_EQ(At(*k, 6, 6), cop.GetColor(38));
  EXPECT_EQ(At(*k, 2, 2), cop.GetColor(0));
}

namespace {

// A painter over a surface's pixels (what the theme draws into), white to start with.
struct SurfaceCanvas {
  SurfaceCanvas(sLONG w, sLONG h)
      : surface(nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(w, h))),
        dc(win32::CreateSurfaceDC(surface.Get())),
        painter(std::make_unique<VPainter>(dc, true)) {
    painter->SetFillRGB(RGB(255, 255, 255));
    painter->FillRect(0, 0, w, h);
  }
  ~SurfaceCanvas() {
    painter.reset();
    win32::DeleteDC(dc);
  }
  std::vector<COLORREF> Pixels(sLONG w, sLONG h) const {
    std::vector<COLORREF> all;
    for (sLONG y = 0; y < h; ++y)
      for (sLONG x = 0; x < w; ++x) all.push_back(win32::GetPixel(dc, x, y));
    return all;
  }
  nexa::VRefPtr<nexa::VDrawSurface> surface;
  win32::HDC dc;
  std::unique_ptr<VPainter> painter;
};

}  // namespace

TEST_F(ControlPartsTest, UnthemedTheVisualStyleLookIsTheClassicOne) {
  const nexa::StWinLookProfile unthemed(false, nexa::kWindows7);
  VXPLookHandler themedLook;
  const Title title("Go");
  for (uLONG part : {kPartPushButton, kPartCheckBox, kPartHeader, kPartEditField, kPartScrollBar}) {
    SurfaceCanvas a(60, 30), b(60, 30);
    VHeaderPartInfo flags(1);
    EXPECT_TRUE(themedLook.DrawPart(a.painter.get(), part, kStateChecked, 5, 5, 50, 20, &title, &flags));
    Classic().DrawPart(b.painter.get(), part, kStateChecked, 5, 5, 50, 20, &title, &flags);
    EXPECT_EQ(a.Pixels(60, 30), b.Pixels(60, 30)) << part;
  }
}

TEST_F(ControlPartsTest, ThemedPartsDrawThroughTheTheme) {
  const nexa::StWinLookProfile themed(true, nexa::kWindows7);
  VXPLookHandler themedLook;
  const Title title("Go");
  SurfaceCanvas themedButton(60, 30), classicButton(60, 30);
  themedLook.DrawPart(themedButton.painter.get(), kPartPushButton, kStateNormal, 5, 5, 50, 20, &title, nullptr);
  Classic().DrawPart(classicButton.painter.get(), kPartPushButton, kStateNormal, 5, 5, 50, 20, &title, nullptr);
  EXPECT_NE(themedButton.Pixels(60, 30), classicButton.Pixels(60, 30));
  // Kinds the theme does not draw stay classic.
  SurfaceCanvas themedCell(60, 30), classicCell(60, 30);
  themedLook.DrawPart(themedCell.painter.get(), kPartListCell, kStateNormal, 5, 5, 50, 20, &title, nullptr);
  Classic().DrawPart(classicCell.painter.get(), kPartListCell, kStateNormal, 5, 5, 50, 20, &title, nullptr);
  EXPECT_EQ(themedCell.Pixels(60, 30), classicCell.Pixels(60, 30));
  // A scroll bar without a range has no thumb: it draws as one without a record.
  SurfaceCanvas empty(120, 20), none(120, 20), ranged(120, 20);
  VScrollPartInfo flat(0, 0, 0, 10), range(0, 100, 50, 10);
  themedLook.DrawPart(empty.painter.get(), kPartScrollBar, kStateNormal, 0, 0, 120, 16, nullptr, &flat);
  themedLook.DrawPart(none.painter.get(), kPartScrollBar, kStateNormal, 0, 0, 120, 16, nullptr, nullptr);
  themedLook.DrawPart(ranged.painter.get(), kPartScrollBar, kStateNormal, 0, 0, 120, 16, nullptr, &range);
  EXPECT_EQ(empty.Pixels(120, 20), none.Pixels(120, 20));
  EXPECT_NE(empty.Pixels(120, 20), ranged.Pixels(120, 20));
}

TEST(ScrollBarLayoutTest, TheThumbIsPlacedAlikeAlongEitherAxis) {
  const win32::RECT horizontal{0, 0, 200, 16}, vertical{0, 0, 16, 200};
  // No range: disabled, no thumb.
  for (const win32::RECT& bar : {horizontal, vertical}) {
    const VScrollBarLayout l = LayoutScrollBar(bar, VScrollPartInfo(5, 5, 5, 10), kStateNormal, 8);
    EXPECT_TRUE(l.disabled);
    EXPECT_EQ(l.thumbLength, 0);
    EXPECT_EQ(l.thumb.right - l.thumb.left, 0);
  }
  EXPECT_TRUE(LayoutScrollBar(horizontal, VScrollPartInfo(0, 100, 5, 10), kStateDisabled, 8).disabled);
  // A page of 0 gives the minimum length.
  const VScrollBarLayout minimum = LayoutScrollBar(horizontal, VScrollPartInfo(0, 100, 50, 0), kStateNormal, 8);
  EXPECT_EQ(minimum.thumbLength, 8);
  EXPECT_EQ(minimum.thumb.right - minimum.thumb.left, 8);
  // Track 168 (200 less two arrows of 16), thumb 168 × 10 / 110 = 15, start 16 + 153 × (60 - 10) / 100.
  struct Case {
    sLONG min, max, value, start;
  } cases[] = {{0, 100, 50, 16 + 76}, {10, 110, 60, 16 + 76}, {-50, 50, -50, 16}, {0, 100, 100, 16 + 153},
               {0, 100, 250, 16 + 153}};
  for (const Case& c : cases) {
    const VScrollPartInfo info(c.min, c.max, c.value, 10);
    const VScrollBarLayout h = LayoutScrollBar(horizontal, info, kStateNormal, 8);
    const VScrollBarLayout v = LayoutScrollBar(vertical, info, kStateNormal, 8);
    EXPECT_FALSE(h.disabled);
    EXPECT_EQ(h.thumbLength, 15);
    EXPECT_EQ(h.thumb.left, c.start) << c.min << " " << c.value;
    EXPECT_EQ(v.thumb.top, c.start) << c.min << " " << c.value;
    EXPECT_EQ(h.lowerTrack.right, h.thumb.left);
    EXPECT_EQ(h.upperTrack.left, h.thumb.right);
    EXPECT_EQ(h.upperTrack.right, 184);
  }
  // Near the 32-bit ends the position does not overflow.
  const VScrollBarLayout far = LayoutScrollBar(horizontal, VScrollPartInfo(0, 2000000000, 1999999999, 1), kStateNormal, 8);
  EXPECT_GE(far.thumb.left, 16);
  EXPECT_LE(far.thumb.right, 184);
}
