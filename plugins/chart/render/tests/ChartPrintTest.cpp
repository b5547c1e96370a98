#include <gtest/gtest.h>

#include "plugins/chart/render/ChartPicture.h"
#include "plugins/chart/render/ChartPrint.h"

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
  EXPECT_EQ(PrintPages(*d).size(), 1u);  // an empty document still prints a page
  AddRect(*d, 10, 10, 100, 100);
  auto pages = PrintPages(*d);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].frame.left, 0);
  EXPECT_EQ(pages[0].frame.right, 576);
  AddRect(*d, 590, 770, 600, 780);  // in the corner page only
  pages = PrintPages(*d);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].frame.left, 576);
  EXPECT_EQ(pages[1].frame.top, 756);
  // No print record: the default page.
  d->hasPrintRecord = false;
  EXPECT_EQ(PrintPageSize(*d), (std::pair<double, double>{576, 756}));
}
