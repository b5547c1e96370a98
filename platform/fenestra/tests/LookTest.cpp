#include <gtest/gtest.h>

#include "platform/fenestra/VLookHandler.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

// A white surface and a context on it, for one drawing.
class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSurface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(240, 120));
    fGC = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(fSurface.Get()));
    fGC->BeginUsingContext();
    fGC->SetFillColor(VColor(255, 255, 255));
    fGC->FillRect(VRect(0, 0, 240, 120));
  }
  void TearDown() override { fGC->EndUsingContext(); }
  VColor At(sLONG x, sLONG y) {
    fGC->Flush();
    return fSurface->GetPixelColor(x, y);
  }
  static bool Dark(const VColor& c) { return c.GetRed() < 90 && c.GetGreen() < 90 && c.GetBlue() < 90; }
  // The dark pixels of a rectangle.
  int CountDark(sLONG x, sLONG y, sLONG w, sLONG h) {
    int n = 0;
    for (sLONG i = x; i < x + w; ++i)
      for (sLONG j = y; j < y + h; ++j) n += Dark(At(i, j));
    return n;
  }
  VRefPtr<VDrawSurface> fSurface;
  VRefPtr<VGraphicContext> fGC;
};

TEST_F(LookTest, TheNineCheckBoxStates) {
  VLookHandler* look = VLookHandler::GetDefaultLookHandler();
  const GReal size = look->GetMetric(kLookCheckBoxSize);
  ASSERT_GT(size, 8);
  struct Case {
    sLONG state;
    bool check, bar, disabled;
  } cases[] = {
      {kCheckBoxUnchecked, false, false, false}, {kCheckBoxUncheckedPressed, false, false, false},
      {kCheckBoxUncheckedDisabled, false, false, true}, {kCheckBoxChecked, true, false, false},
      {kCheckBoxCheckedPressed, true, false, false}, {kCheckBoxCheckedDisabled, true, false, true},
      {kCheckBoxMixed, false, true, false}, {kCheckBoxMixedPressed, false, true, false},
      {kCheckBoxMixedDisabled, false, true, true},
  };
  for (const Case& c : cases) {
    const sLONG x = 20 * c.state + 2;
    VLookHelper::DrawCheckBox(fGC.Get(), VRect(x, 10, 18, 20), c.state, false);
    // The box is centred up and down in the rectangle; its corner shows the edge.
    const sLONG top = sLONG(10 + (20 - size) / 2);
    EXPECT_EQ(At(x, top), c.disabled ? look->GetColor(kLookDisabledText) : look->GetColor(kLookEdge)) << c.state;
    // A mixed box has a full bar across its middle; a check has strokes that do not fill it.
    const int bar = CountDark(x + 3, top + 5, 7, 3), inside = CountDark(x + 1, top + 1, 11, 11);
    EXPECT_EQ(bar == 21, c.bar && !c.disabled) << c.state;
    EXPECT_EQ(inside > 5 && bar < 21, c.check && !c.disabled) << c.state;
    if (!c.check && !c.bar) {
      EXPECT_EQ(inside, 0) << c.state;
    }
    if (c.disabled && (c.check || c.bar)) {
      EXPECT_EQ(inside, 0) << "a grey mark: " << c.state;
    }
  }
  // Past the last state: the last one.
  VLookHelper::DrawCheckBox(fGC.Get(), VRect(2, 60, 18, 20), 42, true);
  EXPECT_EQ(At(2 - 2, sLONG(60 + (20 - size) / 2) - 2), look->GetColor(kLookSelection)) << "the focus ring";
}

TEST_F(LookTest, DropDownHeaderExpandBoxesAndItems) {
  VLookHandler* look = VLookHandler::GetDefaultLookHandler();
  VLookHelper::DrawDropDown(fGC.Get(), VRect(10, 10, 120, 22), VString("Choice"), kPaintNormal);
  const GReal bw = VLookHelper::GetDropDownButtonWidth();
  EXPECT_TRUE(Dark(At(sLONG(130 - 1 - bw / 2), 21))) << "the arrow in the button";
  EXPECT_EQ(At(sLONG(130 - 1 - bw + 1), 12), look->GetColor(kLookFace));
  EXPECT_EQ(At(10, 10), look->GetColor(kLookEdge));
  VLookHelper::DrawListHeader(fGC.Get(), VRect(10, 40, 80, VLookHelper::GetMinHeaderHeight()), VString(), kPaintPressed);
  EXPECT_EQ(At(20, 45), look->GetColor(kLookLightEdge));
  EXPECT_EQ(At(20, sLONG(40 + VLookHelper::GetMinHeaderHeight() - 1)), look->GetColor(kLookShadow));
  // Collapsed points right (ink low at the left, none high at the right); expanded points down
  // (the other way round).
  auto ink = [&](sLONG x, sLONG y) { return At(x, y).GetRed() < 160; };
  VLookHelper::DrawCollapseExpand(fGC.Get(), VRect(150, 10, 12, 12), kPaintNormal);
  VLookHelper::DrawCollapseExpand(fGC.Get(), VRect(170, 10, 12, 12), kPaintSelected);
  EXPECT_TRUE(ink(156 - 1, 16 + 2));
  EXPECT_FALSE(ink(156 + 2, 16 - 2));
  EXPECT_FALSE(ink(176 - 1, 16 + 2));
  EXPECT_TRUE(ink(176 + 2, 16 - 2));
  EXPECT_EQ(At(176, 16), look->GetColor(kLookEdge));
  VLookHelper::DrawCollapseExpand(fGC.Get(), VRect(190, 10, 12, 12), kPaintHover);
  EXPECT_EQ(At(196 - 1, 16), look->GetColor(kLookSelection));
  struct Item {
    sLONG state;
    bool focused;
    sLONG colour;
  } items[] = {{kPaintNormal, true, kLookBackground}, {kPaintHover, true, kLookHover},
               {kPaintSelected, true, kLookSelection}, {kPaintSelected, false, kLookInactiveSelection}};
  for (const Item& item : items) {
    VLookHelper::DrawItemBackground(fGC.Get(), VRect(10, 80, 50, 16), item.state, item.focused);
    EXPECT_EQ(At(30, 88), look->GetColor(item.colour)) << item.state;
  }
  EXPECT_EQ(VLookHelper::GetItemTextColor(kPaintSelected), look->GetColor(kLookSelectedText));
  EXPECT_EQ(VLookHelper::GetItemTextColor(kPaintNormal), look->GetColor(kLookText));
  EXPECT_EQ(look->GetColor(9999), VColor(0, 0, 0));
  EXPECT_EQ(look->GetMetric(9999), 0);
}

}  // namespace
}  // namespace nexa
