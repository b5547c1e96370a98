// A page form's field blocks packed over the free areas of its page, and the form shrunk to
// what they take.
#include <gtest/gtest.h>

#include <vector>

#include "design/DrawingObjects.h"
#include "design/VLayoutDocument.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/PageBlocks.h"

using namespace nexa;

namespace {

// Blocks of the given sizes (width, height), each a rectangle made where the area's top-left
// corner is when it fits there; the blocks of a named group come with a box behind them.
class SizedBlocks : public AFormBlockSource {
 public:
  struct Size {
    sWORD width, height;
    bool named = false;
  };
  SizedBlocks(VLayoutDocument* d, std::vector<Size> sizes) : fDocument(d), fSizes(std::move(sizes)) {}
  LayoutObject* Next(const LegacyRect& area, bool& more, bool& named, LayoutObject*& extra) override {
    named = false;
    extra = nullptr;
    more = fNext < fSizes.size();
    if (!more) return nullptr;
    const Size& s = fSizes[fNext];
    if (area.right - area.left < s.width || area.bottom - area.top < s.height) return nullptr;
    auto* block = new RectObject(fDocument);
    block->bounds = LegacyRect{area.top, area.left, sWORD(area.top + s.height), sWORD(area.left + s.width)};
    if (s.named) {
      named = true;
      extra = new RectObject(fDocument);
      extra->bounds = LegacyRect{block->bounds.top, block->bounds.left, block->bounds.bottom, sWORD(block->bounds.right + 20)};
    }
    ++fNext;
    more = fNext < fSizes.size();
    return block;
  }

 private:
  VLayoutDocument* fDocument;
  std::vector<Size> fSizes;
  size_t fNext = 0;
};

std::vector<LegacyRect> ChainRects(LayoutObject* chain) {
  std::vector<LegacyRect> rects;
  for (LayoutObject* o = FirstInChain(chain); o; o = o->GetNext()) rects.push_back(o->bounds);
  return rects;
}

}  // namespace

TEST(FormWizardPages, BlocksFillTheAreaBelowFirstThenBesideAndWhatIsLeftOut) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  const LegacyRect field{10, 10, 140, 300};
  // 130 x 30 blocks: below one another while they fit, then beside the first column.
  SizedBlocks blocks(d, {{130, 30}, {130, 30}, {130, 30}, {130, 30}, {130, 30}, {300, 10}});
  PagePacking packing;
  packing.marker = 5;
  PagePlacement page;
  PlacePageBlocks(blocks, field, packing, page);
  EXPECT_FALSE(page.empty);
  EXPECT_TRUE(page.more) << "the widest block found no place";
  EXPECT_EQ(ChainRects(page.blocks), (std::vector<LegacyRect>{{10, 10, 40, 140},
                                                               {50, 10, 80, 140},
                                                               {90, 10, 120, 140},
                                                               {90, 150, 120, 280},
                                                               {50, 150, 80, 280}}));
  EXPECT_EQ(packing.content, (LegacyRect{10, 10, 120, 280}));
  EXPECT_EQ(packing.marker, 120);
  DeleteChain(page.blocks, false);
  // Stacked: never beside another; a named group's box widens the area it takes, not the content.
  SizedBlocks stacked(d, {{130, 30, true}, {130, 30}, {130, 30}, {130, 30}});
  PagePacking column;
  column.stacked = true;
  column.groupMargins = LegacyRect{4, 4, 4, 4};
  PagePlacement second;
  PlacePageBlocks(stacked, field, column, second);
  EXPECT_EQ(ChainRects(second.blocks),
            (std::vector<LegacyRect>{{10, 10, 40, 140}, {50, 10, 80, 140}, {90, 10, 120, 140}}));
  EXPECT_EQ(ChainRects(second.extras), (std::vector<LegacyRect>{{10, 10, 40, 160}}));
  EXPECT_EQ(column.content, (LegacyRect{6, 6, 120, 144}));
  EXPECT_TRUE(second.more);
  DeleteChain(second.blocks, false);
  DeleteChain(second.extras, false);
  // A block too large for the empty page: nothing placed.
  SizedBlocks huge(d, {{400, 10}});
  PagePacking none;
  PagePlacement empty;
  PlacePageBlocks(huge, field, none, empty);
  EXPECT_TRUE(empty.empty);
  EXPECT_FALSE(none.hasContent);
  d->Release();
}

TEST(FormWizardPages, AFormShrinksToItsContentOnceAndNoNarrowerThan250) {
  // Content to right 300, bottom 200 in a field area to 600, 400, spacing 5 and 5: the area
  // keeps the margins around the content (to 305, 205), which the fields are placed within.
  LegacyRect form{0, 0, 420, 620};
  EXPECT_TRUE(ShrinkFormToContent(form, LegacyRect{10, 10, 400, 600}, LegacyRect{10, 10, 200, 300}, 5, 5, nullptr, nullptr));
  EXPECT_EQ(form, (LegacyRect{0, 0, 420 - 195, 620 - 295}));
  // Beside a button bar only its free room is taken.
  form = LegacyRect{0, 0, 420, 620};
  const sLONG freeWidth = 100, freeHeight = 8;
  EXPECT_TRUE(ShrinkFormToContent(form, LegacyRect{10, 10, 400, 600}, LegacyRect{10, 10, 200, 300}, 5, 5, &freeWidth,
                                  &freeHeight));
  EXPECT_EQ(form, (LegacyRect{0, 0, 420, 520}));
  // Small content: 250 wide at least; a slack of 10 or less changes nothing.
  form = LegacyRect{0, 0, 420, 620};
  EXPECT_TRUE(ShrinkFormToContent(form, LegacyRect{10, 10, 400, 600}, LegacyRect{10, 10, 395, 40}, 0, 0, nullptr, nullptr));
  EXPECT_EQ(form, (LegacyRect{0, 0, 420, 250}));
  form = LegacyRect{0, 0, 420, 620};
  EXPECT_FALSE(ShrinkFormToContent(form, LegacyRect{10, 10, 400, 600}, LegacyRect{10, 10, 390, 590}, 0, 0, nullptr, nullptr));
  EXPECT_EQ(form, (LegacyRect{0, 0, 420, 620}));
}
