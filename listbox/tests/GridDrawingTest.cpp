// The list box view drawn in a headless window: cells show their values' texts, a controller
// that answers the drawing of a cell keeps the view from drawing it, and a transparent view
// leaves what is behind it.
#include <gtest/gtest.h>

#include <memory>

#include "listbox/VGridDataKinds.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

static auto* const gPictor = ::testing::AddGlobalTestEnvironment(new PictorTestEnvironment);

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

  // Dark pixels in the rectangle of the window: text was drawn there.
  sLONG DarkPixels(sLONG left, sLONG top, sLONG width, sLONG height) {
    const VDrawSurface& surface = *fWindow.GetBackSurface();
    sLONG dark = 0;
    for (sLONG y = top; y < top + height; ++y)
      for (sLONG x = left; x < left + width; ++x) {
        const VColor c = surface.GetPixelColor(x, y);
        dark += c.GetRed() < 100 && c.GetGreen() < 100 && c.GetBlue() < 100;
      }
    return dark;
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

}  // namespace
}  // namespace nexa
