#include <gtest/gtest.h>

#include "resources/VQzWindowPlacement.h"

using namespace nexa;

namespace {

struct PlacementCase {
  sLONG horizontal, vertical;
  GReal offsetX, offsetY;
  VRect expected;  // a 200 x 100 window at (7, 9) in the area (100, 50, 1000, 700)
};

TEST(WindowPlacement, EachKindPlacesTheWindowInTheWorkingArea) {
  const VRect area(100, 50, 1000, 700), window(7, 9, 200, 100);
  const PlacementCase cases[] = {
      {0, 0, 10, 20, VRect(110, 70, 200, 100)},   // from the edges plus the offsets
      {1, 1, 10, 20, VRect(510, 370, 200, 100)},  // centred and shifted
      {2, 2, 10, 20, VRect(890, 630, 200, 100)},  // at the far edges less the offsets
      {3, 3, 10, 20, VRect(110, 70, 980, 660)},   // edge to edge: the size changes
      {5, 5, 10, 20, VRect(7, 9, 200, 100)},      // left where it is
      {4, 4, 10, 20, VRect(500, 250, 200, 100)},  // centred across, a third of the free height down
      {9, 4, 0, 0, VRect(500, 250, 200, 100)},
  };
  for (const PlacementCase& c : cases) {
    const VQzWindowPlacement placement(c.horizontal, c.vertical, c.offsetX, c.offsetY);
    const VRect placed = placement.Place(window, area);
    EXPECT_EQ(placed.GetX(), c.expected.GetX()) << c.horizontal << "/" << c.vertical;
    EXPECT_EQ(placed.GetY(), c.expected.GetY()) << c.horizontal << "/" << c.vertical;
    EXPECT_EQ(placed.GetWidth(), c.expected.GetWidth()) << c.horizontal << "/" << c.vertical;
    EXPECT_EQ(placed.GetHeight(), c.expected.GetHeight()) << c.horizontal << "/" << c.vertical;
  }
}

TEST(WindowPlacement, SizesAreOptionalAndTheLeastSizeOnlyEverGrowsARectangle) {
  VQzWindowPlacement placement(4, 4, 0, 0);
  GReal value = -1;
  EXPECT_FALSE(placement.GetPreferredWidth(value));
  EXPECT_FALSE(placement.GetMinimumHeight(value));
  EXPECT_EQ(value, -1) << "an absent size leaves the value alone";
  // Without sizes a rectangle stays as it is.
  const VRect small(30, 40, 500, 300);
  EXPECT_EQ(placement.Enlarged(small).GetWidth(), 500);
  placement.SetPreferredSize(666, 400);
  placement.SetMinimumSize(666, 400);
  ASSERT_TRUE(placement.GetPreferredWidth(value));
  EXPECT_EQ(value, 666);
  ASSERT_TRUE(placement.GetMinimumHeight(value));
  EXPECT_EQ(value, 400);
  const VRect grown = placement.Enlarged(small);
  EXPECT_EQ(grown.GetX(), 30);
  EXPECT_EQ(grown.GetWidth(), 666);
  EXPECT_EQ(grown.GetHeight(), 400);
  EXPECT_EQ(placement.Enlarged(VRect(0, 0, 900, 700)).GetWidth(), 900) << "never shrunk";
  // A copy keeps every value.
  const VQzWindowPlacement copy = placement;
  ASSERT_TRUE(copy.GetMinimumWidth(value));
  EXPECT_EQ(value, 666);
  EXPECT_EQ(copy.GetHorizontalKind(), 4);
}

TEST(WindowPlacement, ANewWindowTakesThePreferredSizeElseItsOwnAtLeastTheLeastOnePlaced) {
  const VRect area(0, 0, 1024, 768);
  VQzWindowPlacement placement(4, 4, 0, 0);
  placement.SetMinimumSize(666, 400);
  // Its own size, grown to the least one, then centred across and a third of the rest down.
  VRect bounds = placement.DefaultBounds(VRect(0, 0, 300, 200), area);
  EXPECT_EQ(bounds.GetWidth(), 666);
  EXPECT_EQ(bounds.GetHeight(), 400);
  EXPECT_EQ(bounds.GetX(), 179);
  EXPECT_EQ(bounds.GetY(), 122);
  placement.SetPreferredSize(800, 600);
  bounds = placement.DefaultBounds(VRect(0, 0, 300, 200), area);
  EXPECT_EQ(bounds.GetWidth(), 800);
  EXPECT_EQ(bounds.GetX(), 112);
  EXPECT_EQ(bounds.GetY(), 56);
}

}  // namespace
