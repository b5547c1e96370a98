#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VScrollView.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

namespace nexa {
namespace {

constexpr sLONG kScrollRows = 10000;
constexpr GReal kRowHeight = 18;

// The colour that marks row i.
VColor RowColor(sLONG i) { return VColor(uBYTE(i * 37 % 256), uBYTE(i * 91 % 256), uBYTE(i * 13 % 256)); }

// Ten thousand rows, each filled with its colour; it writes down what it was asked to draw.
class Rows : public VFrame {
 public:
  Rows() : VFrame(VRect(0, 0, 284, kScrollRows * kRowHeight)) {}
  void DoDraw(VGraphicContext* gc, const VRect& update) override {
    drawnHeight += update.GetHeight();
    const sLONG first = sLONG(update.GetY() / kRowHeight);
    const sLONG last = std::min<sLONG>(kScrollRows - 1, sLONG((update.GetBottom() - 1) / kRowHeight));
    for (sLONG i = first; i <= last; ++i) {
      gc->SetFillColor(RowColor(i));
      gc->FillRect(VRect(0, i * kRowHeight, GetBounds().GetWidth(), kRowHeight));
    }
  }
  GReal drawnHeight = 0;
};

class ScrollViewTest : public HeadlessWindowsTest {
 protected:
  // A window 300 x 300: a header 40 high, then the scroll view.
  void SetUp() override {
    fWindow = VWindow::Create(EWindowKind::Document, VRect(0, 0, 300, 300), VString("Rows"));
    fView = VRefPtr<VScrollView>::Adopt(new VScrollView(VRect(0, 40, 300, 260)));
    fView->SetLineHeight(kRowHeight);
    fRows = VRefPtr<Rows>::Adopt(new Rows());
    fView->SetScrolledFrame(fRows.Get());
    fWindow.GetContentView()->AddChild(fView.Get());
    fWindow.Show();
    PumpUntilIdle();
    ForgetPresented();
    fRows->drawnHeight = 0;
  }
  // The row shown at a height of the window.
  ::testing::AssertionResult ShowsRow(sLONG windowY, sLONG row) {
    return PixelIs(*fWindow.GetBackSurface(), 100, windowY, RowColor(row));
  }
  // What a full drawing from scratch gives matches what scrolling left.
  void ExpectSameAsAFreshDrawing() { HeadlessWindowsTest::ExpectSameAsAFreshDrawing(fWindow); }

  VWindow fWindow;
  VRefPtr<VScrollView> fView;
  VRefPtr<Rows> fRows;
};

TEST_F(ScrollViewTest, TheWheelScrollsAndOnlyTheUncoveredStripIsDrawn) {
  EXPECT_TRUE(ShowsRow(40, 0));
  fServer.InjectWheel(fWindow.GetNativeWindow(), 100, 150, 2);
  PumpUntilIdle();
  const GReal step = VScrollView::kLinesPerWheelStep * kRowHeight;
  EXPECT_EQ(fView->GetScrollPosition(), 2 * step);
  EXPECT_EQ(fView->GetVerticalBar()->GetValue(), sLONG(2 * step));
  EXPECT_EQ(fRows->drawnHeight, 2 * step);  // two strips, one a step
  EXPECT_TRUE(ShowsRow(40, 6));
  EXPECT_TRUE(ShowsRow(299, sLONG((2 * step + 259) / kRowHeight)));
  std::vector<VRect> presented;
  fServer.TakePresentedRects(presented);
  ASSERT_FALSE(presented.empty());
  for (const VRect& r : presented) {
    EXPECT_GE(r.GetY(), 40) << "the header was presented again";
    EXPECT_LE(r.GetRight(), 300);
  }
  ExpectSameAsAFreshDrawing();
  // Back up past the top stops at the top.
  fServer.InjectWheel(fWindow.GetNativeWindow(), 100, 150, -5);
  PumpUntilIdle();
  EXPECT_EQ(fView->GetScrollPosition(), 0);
  EXPECT_TRUE(ShowsRow(40, 0));
}

TEST_F(ScrollViewTest, TheScrollBarPagesAndItsThumbDragsToTheEnd) {
  VScrollBar* bar = fView->GetVerticalBar();
  const VRect barInWindow = bar->GetWindowBounds();
  const VRect thumb = bar->GetThumbRect();
  // A press below the thumb: one page down.
  Click(fWindow, sLONG(barInWindow.GetX() + 8), sLONG(barInWindow.GetY() + thumb.GetBottom() + 20));
  EXPECT_EQ(fView->GetScrollPosition(), 260);
  EXPECT_TRUE(ShowsRow(40, sLONG(260 / kRowHeight)));
  ExpectSameAsAFreshDrawing();
  // The thumb dragged to the bottom shows the last row at the bottom.
  const VRect moved = bar->GetThumbRect();
  const WindowID w = fWindow.GetNativeWindow();
  const sLONG x = sLONG(barInWindow.GetX() + 8);
  fRows->drawnHeight = 0;
  fServer.InjectMouseButton(w, x, sLONG(barInWindow.GetY() + moved.GetY() + 2), kWSButtonLeft, true, 0);
  fServer.InjectMouseMove(w, x, 299);
  fServer.InjectMouseButton(w, x, 299, kWSButtonLeft, false, 0);
  PumpUntilIdle();
  EXPECT_EQ(fView->GetScrollPosition(), kScrollRows * kRowHeight - 260);
  EXPECT_TRUE(ShowsRow(299, kScrollRows - 1));
  EXPECT_EQ(fRows->drawnHeight, 260);  // the rows shown, never the whole list
  ExpectSameAsAFreshDrawing();
}

TEST_F(ScrollViewTest, ClicksReachTheScrolledFrameWhereItIsShown) {
  struct Clicked : Rows {
    bool DoClick(const VPoint& pos, VMouseEvent*) override {
      row = sLONG(pos.GetY() / kRowHeight);
      return true;
    }
    sLONG row = -1;
  };
  auto rows = VRefPtr<Clicked>::Adopt(new Clicked());
  fView->SetScrolledFrame(rows.Get());
  fView->ScrollTo(1000 * kRowHeight);
  PumpUntilIdle();
  Click(fWindow, 100, 40 + sLONG(kRowHeight) * 2 + 3);
  EXPECT_EQ(rows->row, 1002);
}

}  // namespace
}  // namespace nexa
