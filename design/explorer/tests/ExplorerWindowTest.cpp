// The explorer window's pages: the one a stored preference opens, and their page menu items.
#include <gtest/gtest.h>

#include "design/explorer/VExplorer.h"

using namespace nexa;

namespace {

TEST(ExplorerPages, AStoredPageOpensOnlyWhenItIsAPage) {
  const struct {
    sLONG stored, opened;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 7}, {9, 9},
               {8, 8}, {6, 8}, {10, 8}, {11, 8}, {0, 8}, {-3, 8}, {12, 8}};
  for (const auto& c : cases) EXPECT_EQ(ExplorerPageOfDefault(c.stored), c.opened) << c.stored;
}

TEST(ExplorerPages, EachPageHasItsMenuItem) {
  const struct {
    sLONG page, item;
  } cases[] = {{8, 1}, {1, 2}, {11, 2}, {2, 3}, {3, 4}, {5, 5}, {4, 6}, {7, 7}, {9, 8}, {6, 0}, {10, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetExplorerPageMenuItem(c.page), c.item) << c.page;
}

}  // namespace
