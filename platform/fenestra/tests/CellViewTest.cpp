#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VCellView.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

constexpr sLONG kRows = 10000;
constexpr sLONG kCols = 6;
constexpr GReal kColWidth = 100;
constexpr GReal kRowH = 18;

// The colour of a body cell, and of a column's header.
VColor CellColor(sLONG col, sLONG row) { return VColor(uBYTE(col * 40), uBYTE(row * 37 % 200), uBYTE(row * 13 % 256)); }
VColor HeaderColor(sLONG col) { return VColor(uBYTE(200 - col * 20), 10, uBYTE(col * 30)); }

// Cells painted in their colours (selected ones in the view's), headers too; it writes down
// which cells it painted.
class Grid : public VCellView {
 public:
  Grid(const VRect& bounds) : VCellView(bounds, kCols, kRows, true, false) {
    for (sLONG c = 1; c <= kCols; ++c) GetColumn(c)->SetWidth(kColWidth);
    SetLockedColumnCount(1);
  }
  void DoPaintCell(VGraphicContext* gc, VCellScrolledView*, sLONG col, sLONG row, const VRect& rect) override {
    painted.push_back({col, row});
    gc->SetFillColor(row == 0 ? VColor(90, 90, 90) : IsCellSelected(col, row) ? GetSelectionColor() : CellColor(col, row));
    gc->FillRect(rect);
  }
  void DoPaintColHeader(VGraphicContext* gc, VCellScrolledView*, sLONG col, const VRect& rect) override {
    gc->SetFillColor(HeaderColor(col));
    gc->FillRect(rect);
  }
  void DoSelectionChanged() override { ++selectionChanges; }
  std::vector<std::pair<sLONG, sLONG>> painted;
  int selectionChanges = 0;
};

class CellViewTest : public HeadlessWindowsTest {
 protected:
  // A window 400 x 300 filled by the grid: headers 20 high, the locked column at 0..100, the
  // scrolling ones from 100 to 384, the bars 16 thick.
  void SetUp() override {
    fWindow = VWindow::Create(EWindowKind::Document, VRect(0, 0, 400, 300), VString("Grid"));
    fGrid = VRefPtr<Grid>::Adopt(new Grid(VRect(0, 0, 400, 300)));
    fWindow.GetContentView()->AddChild(fGrid.Get());
    fWindow.Show();
    PumpUntilIdle();
    Forget();
  }
  void Forget() {
    ForgetPresented();
    fGrid->painted.clear();
  }
  const VDrawSurface& Pixels() { return *fWindow.GetBackSurface(); }
  WindowID W() const { return fWindow.GetNativeWindow(); }
  // The window's pixels are those a drawing from scratch gives.
  void ExpectSameAsAFreshDrawing() { HeadlessWindowsTest::ExpectSameAsAFreshDrawing(fWindow); }
  void Key(uLONG code, uLONG mods = 0) {
    fServer.InjectKey(code, mods);
    PumpUntilIdle();
  }
  std::vector<sLONG> Selected() {
    std::vector<sLONG> rows;
    fGrid->GetSelectedRows(rows);
    return rows;
  }
  // A click in the body on a row shown, in the scrolling group's second column shown.
  void ClickRow(sLONG shownIndex, uLONG mods = 0, sLONG button = kWSButtonLeft) {
    Click(fWindow, 250, sLONG(20 + shownIndex * kRowH + 5), button, 1, mods);
  }

  VWindow fWindow;
  VRefPtr<Grid> fGrid;
};

TEST_F(CellViewTest, GeometryOfTheGroupsAndPanes) {
  EXPECT_EQ(fGrid->GetLockedColumnCount(), 1);
  EXPECT_EQ(fGrid->GetGroupWidth(0), 100);
  EXPECT_EQ(fGrid->GetGroupWidth(1), 500);
  EXPECT_EQ(fGrid->GetCVColLeft(1), 0);
  EXPECT_EQ(fGrid->GetCVColLeft(2), 0) << "the first scrolling column starts its group";
  EXPECT_EQ(fGrid->GetCVColLeft(4), 200);
  EXPECT_EQ(fGrid->GetColumnAt(250, 1), 4);
  EXPECT_EQ(fGrid->GetColumnAt(500, 1), 0);
  EXPECT_EQ(fGrid->GetColumnAt(-1, 1), 0);
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::Body, 0)->GetBounds(), VRect(0, 20, 100, 264));
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::Body, 1)->GetBounds(), VRect(100, 20, 284, 264));
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::ColHeader, 1)->GetBounds(), VRect(100, 0, 284, 20));
  EXPECT_FALSE(fGrid->GetPane(ECellPaneRole::ColFooter, 1)->IsVisible());
  EXPECT_EQ(fGrid->GetRowTop(3), 2 * kRowH);
  EXPECT_EQ(fGrid->GetRowAt(2 * kRowH + 1), 3);
  EXPECT_EQ(fGrid->GetRowAt(kRows * kRowH), 0);
  EXPECT_PIXEL(Pixels(), 50, 30, CellColor(1, 1));
  EXPECT_PIXEL(Pixels(), 150, 30, CellColor(2, 1));
  EXPECT_PIXEL(Pixels(), 350, 30 + 2 * kRowH, CellColor(4, 3));
  EXPECT_PIXEL(Pixels(), 150, 10, HeaderColor(2));
  // A column hidden takes no room; a width stays within its limits.
  fGrid->SetColumnVisible(3, false);
  EXPECT_EQ(fGrid->GetCVColLeft(4), 100);
  fGrid->GetColumn(2)->SetWidthLimits(40, 120);
  fGrid->SetColumnWidth(2, 500);
  EXPECT_EQ(fGrid->GetColumnWidth(2), 120);
  fGrid->SetColumnWidth(2, 5);
  EXPECT_EQ(fGrid->GetColumnWidth(2), 40);
}

TEST_F(CellViewTest, ASidewaysWheelScrollsTheScrollingColumnsWithTheirHeadersOnly) {
  fServer.InjectHorizontalWheel(W(), 250, 100, 1);
  PumpUntilIdle();
  const GReal step = VCellView::kLinesPerWheelStep * 16;
  EXPECT_EQ(fGrid->GetHScrollPosition(), step);
  EXPECT_EQ(fGrid->GetVScrollPosition(), 0);
  EXPECT_EQ(fGrid->GetHorizontalBar()->GetValue(), sLONG(step));
  // The locked column stays; the others moved left by the step, headers with them.
  EXPECT_PIXEL(Pixels(), 50, 30, CellColor(1, 1));
  EXPECT_PIXEL(Pixels(), sLONG(100 + kColWidth - step + 2), 30, CellColor(3, 1));
  EXPECT_PIXEL(Pixels(), sLONG(100 + kColWidth - step - 2), 30, CellColor(2, 1));
  EXPECT_PIXEL(Pixels(), sLONG(100 + kColWidth - step + 2), 10, HeaderColor(3));
  // Only the strip uncovered at the right was painted, and nothing left of the scrolling panes
  // was presented.
  for (const auto& [col, row] : fGrid->painted) EXPECT_GE(col, 4) << "column " << col << " row " << row;
  std::vector<VRect> presented;
  fServer.TakePresentedRects(presented);
  ASSERT_FALSE(presented.empty());
  for (const VRect& r : presented) EXPECT_GE(r.GetX(), 100);
  ExpectSameAsAFreshDrawing();
  // Shift with the wheel goes sideways too; past the end stops at the last column's edge.
  fServer.InjectWheel(W(), 250, 100, 10);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetVScrollPosition(), 10 * VCellView::kLinesPerWheelStep * kRowH);
  const GReal before = fGrid->GetVScrollPosition();
  // The headless server gives no held modifier with a wheel: the event as X11 gives it.
  WSEvent e{};
  e.type = EWSEventType::Wheel;
  e.window = W();
  e.x = 250;
  e.y = 100;
  e.wheelY = 5;
  e.modifiers = kWSModShift;
  VApplication::HandleWindowEvent(e);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetVScrollPosition(), before);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284);
  EXPECT_PIXEL(Pixels(), 380, 30 + 0, CellColor(6, sLONG(before / kRowH) + 1));
  ExpectSameAsAFreshDrawing();
}

TEST_F(CellViewTest, TheWheelScrollsBothGroupsTogetherAndDrawsOnlyTheRowsUncovered) {
  fServer.InjectWheel(W(), 50, 100, 2);
  PumpUntilIdle();
  const sLONG rows = 2 * VCellView::kLinesPerWheelStep;
  EXPECT_EQ(fGrid->GetVScrollPosition(), rows * kRowH);
  EXPECT_PIXEL(Pixels(), 50, 21, CellColor(1, rows + 1));
  EXPECT_PIXEL(Pixels(), 150, 21, CellColor(2, rows + 1));
  EXPECT_PIXEL(Pixels(), 150, 10, HeaderColor(2)) << "the headers stay";
  // Each wheel step uncovered three rows (and the part row at the bottom): 4 columns shown.
  EXPECT_LE(fGrid->painted.size(), size_t(2 * (VCellView::kLinesPerWheelStep + 1) * 4));
  for (const auto& [col, row] : fGrid->painted) EXPECT_GE(row, 264 / kRowH - 1);
  ExpectSameAsAFreshDrawing();
}

TEST_F(CellViewTest, TheBarsScrollToTheEnds) {
  VScrollBar* h = fGrid->GetHorizontalBar();
  const VRect hBar = h->GetWindowBounds();
  EXPECT_EQ(hBar, VRect(100, 284, 284, 16));
  // A press right of the thumb: a page of the scrolling panes, as far as there is.
  Click(fWindow, sLONG(hBar.GetRight() - 3), sLONG(hBar.GetY() + 8));
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284);
  EXPECT_PIXEL(Pixels(), 380, 30, CellColor(6, 1));
  ExpectSameAsAFreshDrawing();
  // The vertical thumb dragged to the bottom shows the last row at the bottom.
  VScrollBar* v = fGrid->GetVerticalBar();
  const VRect vBar = v->GetWindowBounds();
  const VRect thumb = v->GetThumbRect();
  const sLONG x = sLONG(vBar.GetX() + 8);
  fServer.InjectMouseButton(W(), x, sLONG(vBar.GetY() + thumb.GetY() + 2), kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(W(), x, 299);
  fServer.InjectMouseButton(W(), x, 299, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetVScrollPosition(), kRows * kRowH - 264);
  EXPECT_PIXEL(Pixels(), 50, 283, CellColor(1, kRows));
  ExpectSameAsAFreshDrawing();
}

TEST_F(CellViewTest, ClicksSelectRowsAsTheModeSays) {
  ClickRow(2);
  EXPECT_EQ(Selected(), std::vector<sLONG>{3});
  EXPECT_EQ(fGrid->GetCurrentRow(), 3);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 3);
  EXPECT_TRUE(fGrid->IsFocused());
  EXPECT_PIXEL(Pixels(), 50, sLONG(20 + 2 * kRowH + 5), VCellView::GetSelectionColor());
  ClickRow(5, kWSModShift);
  EXPECT_EQ(Selected(), (std::vector<sLONG>{3, 4, 5, 6}));
  ClickRow(4, kWSModControl);
  EXPECT_EQ(Selected(), (std::vector<sLONG>{3, 4, 6}));
  EXPECT_PIXEL(Pixels(), 50, sLONG(20 + 4 * kRowH + 5), CellColor(1, 5));
  // Shift extends from the last row toggled.
  ClickRow(7, kWSModShift);
  EXPECT_EQ(Selected(), (std::vector<sLONG>{5, 6, 7, 8}));
  // A contextual click on a row outside the selection selects it and is left to the owner.
  ClickRow(0, 0, kWSButtonRight);
  EXPECT_EQ(Selected(), std::vector<sLONG>{1});
  // Dragging extends the selection.
  fServer.InjectMouseButton(W(), 250, 20 + 5, kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(W(), 250, sLONG(20 + 3 * kRowH + 5));
  fServer.InjectMouseButton(W(), 250, sLONG(20 + 3 * kRowH + 5), kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(Selected(), (std::vector<sLONG>{1, 2, 3, 4}));

  fGrid->SetCellSelectionMode(kCellSelectOneRow);
  EXPECT_TRUE(Selected().empty()) << "a new mode starts with no selection";
  ClickRow(1);
  ClickRow(3, kWSModShift);
  EXPECT_EQ(Selected(), std::vector<sLONG>{4});

  fGrid->SetCellSelectionMode(kCellSelectOneCell);
  ClickRow(2);
  EXPECT_TRUE(Selected().empty());
  EXPECT_TRUE(fGrid->IsCellSelected(3, 3));
  EXPECT_FALSE(fGrid->IsCellSelected(2, 3));

  fGrid->SetCellSelectionMode(kCellSelectNone);
  ClickRow(1);
  EXPECT_FALSE(fGrid->IsCellSelected(3, 2));
  EXPECT_EQ(fGrid->GetCurrentRow(), 2);
  // Out of range values fall back to several rows.
  fGrid->SetCellSelectionMode(9);
  EXPECT_EQ(fGrid->GetCellSelectionMode(), kCellSelectRows);
}

TEST_F(CellViewTest, KeysMoveTheSelectionAndKeepItInView) {
  ClickRow(0);
  Key(kKeyDown);
  EXPECT_EQ(Selected(), std::vector<sLONG>{2});
  Key(kKeyDown, kWSModShift);
  EXPECT_EQ(Selected(), (std::vector<sLONG>{2, 3}));
  Key(kKeyPageDown);
  const sLONG page = sLONG(264 / kRowH) - 1;
  EXPECT_EQ(Selected(), std::vector<sLONG>{3 + page});
  Key(kKeyEnd);
  EXPECT_EQ(Selected(), std::vector<sLONG>{kRows});
  EXPECT_EQ(fGrid->GetVScrollPosition(), kRows * kRowH - 264);
  Key(kKeyDown);
  EXPECT_EQ(Selected(), std::vector<sLONG>{kRows}) << "the last row stays";
  Key(kKeyHome);
  EXPECT_EQ(Selected(), std::vector<sLONG>{1});
  EXPECT_EQ(fGrid->GetVScrollPosition(), 0);
  Key(kKeyUp);
  EXPECT_EQ(Selected(), std::vector<sLONG>{1});
  // Sideways keys scroll a column at a time in the row modes...
  Key(kKeyRight);
  EXPECT_EQ(fGrid->GetHScrollPosition(), kColWidth);
  Key(kKeyRight);
  Key(kKeyRight);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284);
  Key(kKeyLeft);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 100);
  ExpectSameAsAFreshDrawing();
  // ...and move the current cell in the cell mode, bringing it into view.
  fGrid->SetCellSelectionMode(kCellSelectOneCell);
  fGrid->ScrollTo(0, 0);
  fGrid->SetCurrentCell(4, 1);
  Key(kKeyRight);
  Key(kKeyRight);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 6);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284);
  Key(kKeyRight);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 6);
  fGrid->SetColumnVisible(5, false);
  Key(kKeyLeft);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 4) << "hidden columns are skipped";
  // Keys the view does not use go on to its parents.
  VRefPtr<VKeyEvent> other = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, kKeyF1, VString(), 0));
  EXPECT_FALSE(fGrid->DoKeyDown(other.Get()));
}

TEST_F(CellViewTest, HiddenRowsTakeNoRoom) {
  fGrid->SetRowVisible(2, false);
  fGrid->SetRowVisible(3, false);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetRowTop(2), -1);
  EXPECT_EQ(fGrid->GetRowTop(4), kRowH);
  EXPECT_EQ(fGrid->GetRowAt(kRowH + 1), 4);
  EXPECT_EQ(fGrid->GetRowsHeight(), (kRows - 2) * kRowH);
  EXPECT_PIXEL(Pixels(), 150, sLONG(20 + kRowH + 5), CellColor(2, 4));
  ClickRow(1);
  EXPECT_EQ(Selected(), std::vector<sLONG>{4});
  Key(kKeyUp);
  EXPECT_EQ(Selected(), std::vector<sLONG>{1}) << "the hidden rows are stepped over";
  fGrid->SetRowVisible(2, true);
  fGrid->SetRowVisible(3, true);
  EXPECT_EQ(fGrid->GetRowTop(3), 2 * kRowH);
  EXPECT_FALSE(fGrid->IsRowVisible(0));
  EXPECT_FALSE(fGrid->IsRowVisible(kRows + 1));
}

TEST_F(CellViewTest, RowsAndColumnsInsertedAndDeletedKeepTheSelectionAndCells) {
  fGrid->SelectRows(5, 6);
  fGrid->SetCurrentCell(3, 6);
  fGrid->GetOrCreateCell(3, 6)->SetText(VString("six"));
  fGrid->InsertRows(2, 3);
  EXPECT_EQ(fGrid->GetCellRowCount(), kRows + 3);
  EXPECT_EQ(Selected(), (std::vector<sLONG>{8, 9}));
  EXPECT_EQ(fGrid->GetCurrentRow(), 9);
  EXPECT_EQ(fGrid->DoGetCellText(3, 9).ToUTF8(), "six");
  fGrid->DeleteRows(1, 8);
  EXPECT_EQ(Selected(), std::vector<sLONG>{1});
  EXPECT_EQ(fGrid->GetCurrentRow(), 1);
  EXPECT_EQ(fGrid->DoGetCellText(3, 1).ToUTF8(), "six");
  fGrid->DeleteRows(1, 1);
  EXPECT_EQ(fGrid->GetCurrentRow(), 0) << "the current row went";
  fGrid->DeleteRows(kRows, 5);  // past the end: nothing
  EXPECT_EQ(fGrid->GetCellRowCount(), kRows - 6);
  fGrid->SetRowCount(3);
  EXPECT_EQ(fGrid->GetCellRowCount(), 3);
  EXPECT_EQ(fGrid->GetVScrollPosition(), 0);

  // Columns: a new one at position 1 is locked; deleting to the end with -1.
  fGrid->SetCurrentCell(4, 1);
  fGrid->InsertColumns(1, 1);
  EXPECT_EQ(fGrid->GetColumnCount(), kCols + 1);
  EXPECT_EQ(fGrid->GetLockedColumnCount(), 2);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 5);
  fGrid->MoveColumn(5, 1);
  EXPECT_EQ(fGrid->GetCurrentColumn(), 1);
  EXPECT_EQ(fGrid->GetLockedColumnCount(), 2);
  EXPECT_EQ(fGrid->GetColumn(3)->GetGroup(), 1) << "the column pushed out of the locked area scrolls";
  fGrid->DeleteColumns(3, -1);
  EXPECT_EQ(fGrid->GetColumnCount(), 2);
  fGrid->DeleteColumns(0, 1);
  fGrid->DeleteColumns(3, 1);
  EXPECT_EQ(fGrid->GetColumnCount(), 2);
  EXPECT_EQ(fGrid->GetGroupWidth(1), 0);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetHScrollPosition(), 0);
}

TEST_F(CellViewTest, AHeaderEdgeDraggedResizesItsColumnWithinItsLimits) {
  fGrid->GetColumn(3)->SetWidthLimits(30, 150);
  const sLONG edge = 100 + 200;  // the right edge of column 3
  fServer.InjectMouseButton(W(), edge - 1, 10, kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(W(), edge + 30, 10);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetColumnWidth(3), 131);
  fServer.InjectMouseMove(W(), edge + 200, 10);
  fServer.InjectMouseButton(W(), edge + 200, 10, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetColumnWidth(3), 150);
  EXPECT_PIXEL(Pixels(), 100 + 245, 30, CellColor(3, 1));
  // Away from an edge the press is the owner's; a column may refuse sizing.
  fServer.InjectMouseButton(W(), 150, 10, kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(W(), 190, 10);
  fServer.InjectMouseButton(W(), 190, 10, kWSButtonLeft, false, 0);
  fGrid->GetColumn(2)->SetResizable(false);
  fServer.InjectMouseButton(W(), 199, 10, kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(W(), 230, 10);
  fServer.InjectMouseButton(W(), 230, 10, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(fGrid->GetColumnWidth(2), 100);
  ExpectSameAsAFreshDrawing();
}

TEST_F(CellViewTest, AFrameInACellFollowsItsCellAndTakesItsClicks) {
  struct Button : VUserFrame {
    void DoDraw(VGraphicContext* gc, const VRect&) override {
      gc->SetFillColor(VColor(0, 200, 0));
      gc->FillRect(VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
    }
    bool DoClick(const VPoint&, VMouseEvent*) override {
      ++clicks;
      return true;
    }
    int clicks = 0;
  };
  auto button = VRefPtr<Button>::Adopt(new Button());
  fGrid->SetCellFrame(3, 4, button.Get());
  PumpUntilIdle();
  EXPECT_EQ(button->GetWindowBounds(), VRect(200, sLONG(20 + 3 * kRowH), kColWidth, kRowH));
  EXPECT_PIXEL(Pixels(), 250, sLONG(20 + 3 * kRowH + 5), VColor(0, 200, 0));
  fGrid->ScrollTo(50, kRowH);
  PumpUntilIdle();
  EXPECT_EQ(button->GetWindowBounds(), VRect(150, sLONG(20 + 2 * kRowH), kColWidth, kRowH));
  Click(fWindow, 200, sLONG(20 + 2 * kRowH + 5));
  EXPECT_EQ(button->clicks, 1);
  EXPECT_TRUE(Selected().empty()) << "the frame took the click";
  ExpectSameAsAFreshDrawing();
  // Moved to another cell, then out with its row.
  fGrid->SetCellFrame(2, 2, button.Get());
  EXPECT_EQ(fGrid->GetCell(3, 4)->GetFrame(), nullptr);
  fGrid->DeleteRows(2, 1);
  EXPECT_EQ(button->GetParent(), nullptr);
  PumpUntilIdle();
  EXPECT_PIXEL(Pixels(), 100, sLONG(20 + 5), CellColor(2, 2));
}

TEST_F(CellViewTest, ScrollByCellsAndRevealACell) {
  fGrid->Scroll(2, 10, kCellScrollCells);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 200) << "two columns on";
  fGrid->Scroll(1, 0, kCellScrollCells);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284) << "no further than the end";
  EXPECT_EQ(fGrid->GetVScrollPosition(), 10 * kRowH);
  fGrid->Scroll(-1, -3, kCellScrollCells);  // from within the column at 200
  EXPECT_EQ(fGrid->GetHScrollPosition(), 100);
  EXPECT_EQ(fGrid->GetVScrollPosition(), 7 * kRowH);
  fGrid->Scroll(-5, 5, kCellScrollPixels, false);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 95);
  EXPECT_EQ(fGrid->GetVScrollPosition(), 7 * kRowH + 5);
  EXPECT_EQ(fGrid->GetVerticalBar()->GetValue(), sLONG(7 * kRowH + 5));
  fGrid->RevealCell(2, 500);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 0);
  EXPECT_EQ(fGrid->GetVScrollPosition(), 500 * kRowH - 264);
  fGrid->RevealCell(6, 2);
  EXPECT_EQ(fGrid->GetHScrollPosition(), 500 - 284);
  EXPECT_EQ(fGrid->GetVScrollPosition(), kRowH);
  PumpUntilIdle();
  ExpectSameAsAFreshDrawing();
}

TEST_F(CellViewTest, GhostCellsFillBelowTheLastRowAndTheViewFollowsItsSize) {
  fGrid->SetRowCount(2);
  fGrid->SetDrawGhostRowCell(true);
  fGrid->Invalidate();
  PumpUntilIdle();
  EXPECT_PIXEL(Pixels(), 150, sLONG(20 + 2 * kRowH + 5), VColor(90, 90, 90));
  EXPECT_EQ(fGrid->GetVerticalBar()->GetMax(), 0);
  fGrid->SetDrawGhostRowCell(false);
  fGrid->Invalidate();
  PumpUntilIdle();
  EXPECT_PIXEL(Pixels(), 150, sLONG(20 + 2 * kRowH + 5), VColor(255, 255, 255));
  // Bigger: the scrolling pane grows, the bars follow the edges.
  fGrid->SetBounds(VRect(0, 0, 400, 200));
  fGrid->SetColFootersVisible(true);
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::Body, 1)->GetBounds(), VRect(100, 20, 284, 144));
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::ColFooter, 1)->GetBounds(), VRect(100, 164, 284, 20));
  EXPECT_EQ(fGrid->GetHorizontalBar()->GetBounds(), VRect(100, 184, 284, 16));
  fGrid->SetScrollBarsVisible(false, false);
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::Body, 1)->GetBounds(), VRect(100, 20, 300, 160));
  fGrid->SetColHeadersVisible(false);
  EXPECT_EQ(fGrid->GetPane(ECellPaneRole::Body, 0)->GetBounds(), VRect(0, 0, 100, 180));
  EXPECT_FALSE(fGrid->GetPane(ECellPaneRole::ColHeader, 0)->IsVisible());
}

}  // namespace
}  // namespace nexa
