#include <gtest/gtest.h>

#include "plugins/chart/area/ChartPicture.h"
#include "plugins/chart/area/ChartPrint.h"

using namespace qzchart;

namespace {
// A rectangle from (left, top) to (right, bottom) points from the document's origin corner.
void AddRect(ChartDocument& d, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto o = NewChartObject(kRectangle);
  const auto [originLeft, originTop] = DocumentOrigin(d);
  o->SetBounds({originTop - top * 1024, originLeft + left * 1024, originTop - bottom * 1024, originLeft + right * 1024});
  o->rec[30] = 1;  // a pen
  SetAt<int16_t>(o->rec.data(), 36, 10000);
  d.objects.push_back(std::move(o));
}
}  // namespace

TEST(ChartPrint, PagesThatHoldSomething) {
  auto d = ChartDocument::New();
  // A letter page at 72 dpi prints 576 x 756 points of the 612 x 792 extent.
  EXPECT_EQ(PrintPageSize(*d), (std::pair<double, double>{576, 756}));
  vuzorere::QDPicture page;
  EXPECT_FALSE(PrintLayout(*d, 576, 756, false).Page(1, page));  // an empty document prints nothing
  AddRect(*d, 10, 10, 100, 100);
  AddRect(*d, 590, 770, 600, 780);  // in the corner page only
  const PrintLayout layout(*d, 576, 756, false);
  ASSERT_EQ(layout.Count(), 4);
  // Down first: pages 1 and 2 are the left column; only the first and the corner hold something.
  // Each page starts a point before its column and row: neighbours meet edge to edge.
  ASSERT_TRUE(layout.Page(1, page));
  EXPECT_EQ(page.frame, (vuzorere::QDRect{-1, -1, 755, 575}));
  const vuzorere::QDRect first = page.frame;
  EXPECT_FALSE(page.ops.empty());
  EXPECT_FALSE(layout.Page(2, page));
  EXPECT_FALSE(layout.Page(3, page));
  ASSERT_TRUE(layout.Page(4, page));
  EXPECT_EQ(page.frame, (vuzorere::QDRect{755, 575, 1511, 1151}));
  EXPECT_EQ(page.frame.left, first.right);
  EXPECT_EQ(page.frame.top, first.bottom);
  EXPECT_FALSE(layout.Page(5, page));
  // No print record: the default page.
  d->hasPrintRecord = false;
  EXPECT_EQ(PrintPageSize(*d), (std::pair<double, double>{576, 756}));
}

TEST(ChartPrint, AcrossFirstNumbersThePagesByRows) {
  auto d = ChartDocument::New();
  AddRect(*d, 590, 10, 600, 20);  // the top right page
  vuzorere::QDPicture page;
  const PrintLayout down(*d, 576, 756, false), across(*d, 576, 756, true);
  EXPECT_TRUE(down.Page(3, page));
  EXPECT_FALSE(down.Page(2, page));
  EXPECT_TRUE(across.Page(2, page));
  EXPECT_FALSE(across.Page(3, page));
}

TEST(ChartPrint, ADrawingSmallerThanThePageIsCentredAndClippedToTheDocument) {
  auto d = ChartDocument::New();
  AddRect(*d, 10, 10, 100, 100);
  // The 612 x 792 document on a 1000 x 1000 page: 194 and 104 points of margin around it.
  const PrintLayout layout(*d, 1000, 1000, false);
  ASSERT_EQ(layout.Count(), 1);
  vuzorere::QDPicture page;
  ASSERT_TRUE(layout.Page(1, page));
  EXPECT_EQ(page.frame, (vuzorere::QDRect{-104, -194, 896, 806}));
  ASSERT_FALSE(page.ops.empty());
  for (const vuzorere::QDOp& op : page.ops) EXPECT_EQ(op.clip, (vuzorere::QDRect{0, 0, 792, 612}));
}

TEST(ChartPrint, PagesFromFirstToLast) {
  using Order = std::vector<int>;
  EXPECT_EQ(PrintOrder(4, 0, 0), (Order{1, 2, 3, 4}));
  EXPECT_EQ(PrintOrder(6, 5, 2), (Order{5, 4, 3, 2}));
  EXPECT_EQ(PrintOrder(3, 2, 9), (Order{2, 3}));
  EXPECT_EQ(PrintOrder(3, -4, 1), (Order{1}));
  EXPECT_TRUE(PrintOrder(0, 0, 0).empty());
}
