// The list box view drawn in a headless window: cells show their values' texts, a controller
// that answers the drawing of a cell keeps the view from drawing it, and a transparent view
// leaves what is behind it.
#include <gtest/gtest.h>

#include <memory>

#include <algorithm>

#include "listbox/VGridCellControls.h"
#include "listbox/tests/GridPixels.h"
#include "listbox/VGridDataKinds.h"
#include "listbox/VGridInputTextBoxWithDropDown.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

// Answers the drawing of the cells of one row (it draws nothing there).
class RowKeeper : public IGridViewController {
 public:
  sLONG DrawCell(VGraphicContext*, Pane*, sLONG, sLONG row, const VRect&) override {
    return row == keptRow ? kGridHandled : kGridNotHandled;
  }
  sLONG keptRow = 0;
};

class GridDrawingTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    fWindow = OpenWindow(VRect(0, 0, 300, 200));
    view = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 300, 200), &keeper));
    view->SetRowHeight(20, VGridDynamicHeight::kUnitPixels);
    view->InsertColumns(1, 2);
    view->SetColumnWidth(0, 140, false);
    // The first column's rows come from its window of cached values.
    data = VRefPtr<VGridDataVariable>::Adopt(new VGridDataVariable());
    data->ResizeSlots(4);
    for (sLONG row = 1; row <= 4; ++row) {
      VString text("WWWWWWWW");
      data->StoreRow(row, &text);
    }
    view->GetColumnAt(1)->SetData(data.Get());
    view->GetHeaderAt(1)->SetTitle("Names");
    view->SetRowCount(4);
    fWindow.GetContentView()->AddChild(view.Get());
    PumpUntilIdle();
  }
  void TearDown() override { view->DetachController(); }

  sLONG DarkPixels(sLONG left, sLONG top, sLONG width, sLONG height) {
    return nexa::DarkPixels(fWindow, left, top, width, height);
  }
  void Redraw() {
    view->Invalidate();
    PumpUntilIdle();
  }

  VWindow fWindow;
  RowKeeper keeper;
  VRefPtr<VGridView> view;
  VRefPtr<VGridDataVariable> data;
};

TEST_F(GridDrawingTest, CellsShowTheirValuesAndTheHeaderItsTitle) {
  const sLONG header = sLONG(view->GetColHeaderHeight());
  // Row 2 of the first column holds text; the second column has no data.
  EXPECT_GT(DarkPixels(4, header + 20 + 3, 120, 14), 20);
  EXPECT_EQ(DarkPixels(144, header + 20 + 3, 120, 14), 0);
  EXPECT_GT(DarkPixels(4, 2, 120, header - 4), 10);
}

TEST_F(GridDrawingTest, ACellTheControllerDrawsIsLeftToIt) {
  keeper.keptRow = 2;
  const sLONG header = sLONG(view->GetColHeaderHeight());
  Redraw();
  EXPECT_GT(DarkPixels(4, header + 3, 120, 14), 20);
  EXPECT_EQ(DarkPixels(4, header + 20 + 3, 120, 14), 0);
}

// The corner above the vertical scroll bar carries on the header row while both show.
TEST_F(GridDrawingTest, TheCornerAboveTheScrollBarIsAnEmptyHeaderCell) {
  VLookHandler* look = VLookHandler::GetDefaultLookHandler();
  view->SetScrollBarsVisible(true, false);
  PumpUntilIdle();
  const sLONG header = sLONG(view->GetColHeaderHeight());
  const sLONG bar = sLONG(VScrollBar::kThickness);
  ASSERT_NE(view->GetRightGadget(), nullptr);
  EXPECT_EQ(view->GetRightGadget()->GetParent(), view.Get());
  EXPECT_EQ(view->GetRightGadget()->GetBounds(), VRect(300 - bar, 0, bar, header));
  Redraw();
  const VDrawSurface& surface = *fWindow.GetBackSurface();
  EXPECT_EQ(surface.GetPixelColor(300 - bar + 2, header / 2), look->GetColor(kLookFace));
  EXPECT_EQ(surface.GetPixelColor(300 - bar + 2, header - 1), look->GetColor(kLookShadow));
  // A taller header row takes the corner along.
  view->SetHeaderHeight(3, VGridDynamicHeight::kUnitLines);
  PumpUntilIdle();
  EXPECT_EQ(view->GetRightGadget()->GetBounds().GetHeight(), view->GetColHeaderHeight());
  // Without the headers, or without the bar, there is no corner to fill.
  view->SetColHeadersVisible(false);
  PumpUntilIdle();
  EXPECT_EQ(view->GetRightGadget()->GetParent(), nullptr);
  view->SetColHeadersVisible(true);
  view->SetScrollBarsVisible(false, false);
  PumpUntilIdle();
  EXPECT_EQ(view->GetRightGadget()->GetParent(), nullptr);
  view->SetScrollBarsVisible(true, false);
  PumpUntilIdle();
  EXPECT_EQ(view->GetRightGadget()->GetParent(), view.Get());
}

// A header edge dragged by the mouse: the column's width stays between its limits, and Escape
// gives the column its width back.
TEST_F(GridDrawingTest, AColumnEdgeDraggedKeepsTheWidthWithinTheColumnsLimits) {
  const WindowID w = fWindow.GetNativeWindow();
  view->GetColumnAt(1)->SetWidthLimits(60, 180);
  const sLONG y = sLONG(view->GetColHeaderHeight()) / 2;
  const struct {
    sLONG to;
    GReal width;
  } moves[] = {{170, 170}, {240, 180}, {30, 60}, {100, 100}};
  fServer.InjectMouseButton(w, 139, y, kWSButtonLeft, true, 0);
  PumpUntilIdle();
  for (const auto& m : moves) {
    fServer.InjectMouseMove(w, m.to - 1, y);
    PumpUntilIdle();
    EXPECT_EQ(view->GetColumnWidth(1), m.width) << m.to;
  }
  fServer.InjectMouseButton(w, 99, y, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(view->GetColumnWidth(1), 100);
  // A press beside the edge (within its 3 pixels) moves the edge by the mouse's movement.
  fServer.InjectMouseButton(w, 102, y, kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(w, 122, y);
  fServer.InjectMouseButton(w, 122, y, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(view->GetColumnWidth(1), 120);
  EXPECT_EQ(view->GetColumnAt(2)->GetOwnWidth(), 140) << "only the dragged column changes";
  EXPECT_EQ(view->GetColumnWidth(2), 300 - 16 - 120) << "the last column fills the pane";
}

// The editor of a cell with choices draws its button at the cell's right and its text beside it,
// never over the button however long the text.
TEST(GridDropDownEditorDrawingTest, TheTextStaysClearOfTheButton) {
  const VRect cell(0, 0, 160, 20);
  auto draw = [&](const char* text) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(160, 20));
    VGridInputTextBoxWithDropDown editor(1, 1, {VString("Paris"), VString("Lyon")});
    editor.SetValue(nullptr, VString(text));
    editor.Draw(gc.Get(), cell, DefaultBodyFont());
    gc->Flush();
    return gc;
  };
  const VRect button = VGridInputTextBoxWithDropDown::GetButtonRect(cell);
  ASSERT_GT(button.GetWidth(), 0);
  ASSERT_LT(button.GetX(), 160);
  VRefPtr<VGraphicContext> empty = draw(""), full = draw("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
  const VDrawSurface& a = *empty->GetDrawSurface();
  const VDrawSurface& b = *full->GetDrawSurface();
  sLONG darkText = 0, buttonInk = 0, differ = 0;
  for (sLONG y = 0; y < 20; ++y)
    for (sLONG x = 0; x < 160; ++x) {
      const VColor c = b.GetPixelColor(x, y);
      const bool dark = c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100;
      if (x < sLONG(button.GetX())) {
        darkText += dark;
      } else {
        const VColor e = a.GetPixelColor(x, y);
        buttonInk += e.GetRed() != 255 || e.GetGreen() != 255 || e.GetBlue() != 255;
        differ += e.GetRed() != c.GetRed() || e.GetGreen() != c.GetGreen() || e.GetBlue() != c.GetBlue();
      }
    }
  EXPECT_GT(darkText, 40) << "the text is drawn left of the button";
  EXPECT_GT(buttonInk, 10) << "the button is drawn";
  EXPECT_EQ(differ, 0) << "the long text reaches into the button";
}

// A cell control lent to a cell draws inside it only, at its place there: the check box inset at
// the cell's left (its mark only when checked), the triangle of a break row pointing right
// while folded.
TEST(GridCellControlDrawingTest, ALentControlDrawsAtItsPlaceInTheCell) {
  const VRect cell(40, 10, 80, 21);
  auto draw = [&](VGridControl* control) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(160, 40));
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(VRect(0, 0, 160, 40));
    control->DrawInCell(gc.Get(), cell);
    gc->Flush();
    return gc;
  };
  // Pixels that are not white, within and outside a rectangle.
  auto inked = [](VGraphicContext* gc, const VRect& r, bool inside) {
    const VDrawSurface& s = *gc->GetDrawSurface();
    sLONG n = 0;
    for (sLONG y = 0; y < 40; ++y)
      for (sLONG x = 0; x < 160; ++x) {
        const VColor c = s.GetPixelColor(x, y);
        const bool ink = c.GetRed() != 255 || c.GetGreen() != 255 || c.GetBlue() != 255;
        if (ink && r.HitTest(VPoint(x + 0.5, y + 0.5)) == inside) ++n;
      }
    return n;
  };
  auto box = VRefPtr<VGridCheckBox>::Adopt(new VGridCheckBox(false));
  const VRect place(42, 14, 13, 13);  // the cell inset by 2, centred up and down
  VBoolean off(false), on(true);
  box->SetValue(&off, false);
  VRefPtr<VGraphicContext> unchecked = draw(box.Get());
  box->SetValue(&on, false);
  VRefPtr<VGraphicContext> checked = draw(box.Get());
  EXPECT_GT(inked(unchecked.Get(), place, true), 40);
  EXPECT_EQ(inked(unchecked.Get(), place, false), 0);
  EXPECT_EQ(inked(checked.Get(), place, false), 0);
  // The check's dark strokes in the middle of the box.
  const VColor middle = checked->GetDrawSurface()->GetPixelColor(48, 21);
  const VColor empty = unchecked->GetDrawSurface()->GetPixelColor(48, 21);
  EXPECT_LT(middle.GetRed() + middle.GetGreen() + middle.GetBlue(), empty.GetRed() + empty.GetGreen() + empty.GetBlue());
  // No value at all (-1 of three states) draws nothing.
  auto three = VRefPtr<VGridCheckBox>::Adopt(new VGridCheckBox(true));
  VLong none(-1);
  three->SetValue(&none, false);
  VRefPtr<VGraphicContext> nothing = draw(three.Get());
  EXPECT_EQ(inked(nothing.Get(), cell, true), 0);

  auto tree = VRefPtr<VGridTreeItem>::Adopt(new VGridTreeItem());
  const VRect mark(42, 12, 16, 16);
  tree->SetExpanded(false);
  VRefPtr<VGraphicContext> folded = draw(tree.Get());
  tree->SetExpanded(true);
  VRefPtr<VGraphicContext> open = draw(tree.Get());
  EXPECT_GT(inked(folded.Get(), mark, true), 10);
  EXPECT_EQ(inked(folded.Get(), mark, false), 0);
  // Folded it is taller than wide, open wider than tall.
  auto extent = [](VGraphicContext* gc, bool across) {
    sLONG lo = 1000, hi = -1;
    for (sLONG y = 0; y < 40; ++y)
      for (sLONG x = 0; x < 160; ++x)
        if (gc->GetDrawSurface()->GetPixelColor(x, y).GetRed() != 255) {
          lo = std::min(lo, across ? x : y);
          hi = std::max(hi, across ? x : y);
        }
    return hi - lo + 1;
  };
  EXPECT_GT(extent(folded.Get(), false), extent(folded.Get(), true));
  EXPECT_GT(extent(open.Get(), true), extent(open.Get(), false));
}

}  // namespace
}  // namespace nexa
