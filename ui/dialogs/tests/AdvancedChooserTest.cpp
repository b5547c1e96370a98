// The advanced chooser's grid: its layout, what a point hits, the current item moved by keys and
// the marks made by clicks, kept right when items go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/VAdvancedChooser.h"

using namespace nexa;

namespace {

class Chooser : public ::testing::Test {
 protected:
  void Make(int count, sLONG width = 250, sLONG height = 200) {
    for (int i = 0; i < count; ++i) items.push_back(new VAdvancedChooserItem(VString(std::to_string(i).c_str())));
    chooser = VRefPtr<VAdvancedChooser>::Adopt(new VAdvancedChooser(64, 64, &items, false));
    chooser->SetFrameSize(width, height);
    chooser->SetMultipleSelection(true);
  }
  void TearDown() override {
    chooser = nullptr;
    for (VAdvancedChooserItem* item : items) delete item;
  }
  // The item's marks as a text of 0 and 1.
  std::string Marks() const {
    std::string marks;
    for (VAdvancedChooserItem* item : items) marks += item->IsMarked() ? '1' : '0';
    return marks;
  }
  // A press at the middle of the item's cell (three items per line).
  void ClickItem(sLONG index, bool shift = false, bool control = false) {
    chooser->Click((index % 3) * 64 + 32, (index / 3) * 64 + 32, shift, control);
  }
  VChooserItems items;
  VRefPtr<VAdvancedChooser> chooser;
};

TEST_F(Chooser, RowsOfAsManyCellsAsTheWidthHoldsAndThePointsTheyHit) {
  Make(10);
  sLONG lines = 0, perLine = 0;
  chooser->GetGridSize(lines, perLine);
  EXPECT_EQ(perLine, 3);
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(chooser->GetVirtualHeight(), 4 * 64);
  struct Case {
    sLONG x, y, index;
  };
  for (const Case& c : {Case{100, 70, 4}, Case{200, 10, -1}, Case{10, 10, 0}, Case{10, 200, 9}, Case{130, 200, -1}, Case{10, 260, -1}})
    EXPECT_EQ(chooser->ItemIndexAt(c.x, c.y), c.index) << c.x << "," << c.y;
  // Narrower than a cell: still one item per line.
  chooser->SetFrameSize(40, 200);
  chooser->GetGridSize(lines, perLine);
  EXPECT_EQ(perLine, 1);
  EXPECT_EQ(lines, 10);
  // List rows are as wide as the frame and 64 high.
  chooser->SetFrameSize(250, 200);
  chooser->SetDisplayMode(1);
  EXPECT_EQ(chooser->GetCellWidth(), 250);
  EXPECT_EQ(chooser->GetCellHeight(), 64);
}

TEST_F(Chooser, KeysMoveTheCurrentItemWithinTheGrid) {
  Make(5);
  struct Case {
    sLONG from;
    uLONG key;
    bool shift;
    sLONG to;
  };
  for (const Case& c : {Case{4, 39, false, 4}, Case{4, 9, false, 4}, Case{4, 34, false, 4}, Case{1, 34, false, 4},
                        Case{2, 38, false, 2}, Case{4, 38, false, 1}, Case{0, 9, true, 0}, Case{3, 9, true, 2},
                        Case{1, 40, false, 4}, Case{2, 40, false, 2}, Case{3, 33, false, 0}, Case{2, 37, false, 1}}) {
    chooser->SelectIndex(c.from, false);
    EXPECT_TRUE(chooser->KeyDown(c.key, c.shift));
    EXPECT_EQ(chooser->GetSelectedIndex(), c.to) << c.from << " key " << c.key;
  }
  EXPECT_FALSE(chooser->KeyDown(65, false));
}

TEST_F(Chooser, ShiftClicksMarkFromTheAnchorAndControlClicksToggle) {
  Make(9);
  ClickItem(2);
  ClickItem(6, true);
  EXPECT_EQ(Marks(), "001111100");
  EXPECT_EQ(chooser->GetMarkedCount(), 5);
  EXPECT_EQ(chooser->GetAnchor(), 2);
  ClickItem(4, true);
  EXPECT_EQ(Marks(), "001110000");
  EXPECT_EQ(chooser->GetMarkedCount(), 3);
  EXPECT_EQ(chooser->GetSelectedIndex(), 4);
  // Control: 2, 5 and 7 marked; unmarking the first makes 5 the first.
  ClickItem(5);
  ClickItem(2, false, true);
  ClickItem(7, false, true);
  EXPECT_EQ(Marks(), "001001010");
  ClickItem(2, false, true);
  EXPECT_EQ(chooser->GetFirstMarked(), 5);
  EXPECT_EQ(chooser->GetLastMarked(), 7);
  ClickItem(5, false, true);
  ClickItem(7, false, true);
  EXPECT_EQ(chooser->GetMarkedCount(), 0);
  EXPECT_EQ(chooser->GetFirstMarked(), 0);
  EXPECT_EQ(chooser->GetLastMarked(), 0);
  chooser->DoSelectAll();
  EXPECT_EQ(Marks(), "111111111");
  EXPECT_EQ(chooser->GetLastMarked(), 8);
  EXPECT_TRUE(chooser->HasSelectionChanged());
  EXPECT_FALSE(chooser->HasSelectionChanged());
}

TEST_F(Chooser, RemovedItemsTakeTheirMarksAndTheCurrentIndexFollows) {
  Make(6);
  ClickItem(1);
  ClickItem(4, true);  // 1..4 marked, 4 current
  VAdvancedChooserItem* gone = items[2];
  chooser->RemoveItem(gone, true);
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(Marks(), "01110");
  EXPECT_EQ(chooser->GetMarkedCount(), 3);
  EXPECT_EQ(chooser->GetFirstMarked(), 1);
  EXPECT_EQ(chooser->GetLastMarked(), 3);
  EXPECT_EQ(chooser->GetSelectedIndex(), 3);  // still the item that was current
  EXPECT_EQ(chooser->GetSelectedItem()->GetText()->ToUTF8(), "4");
  VChooserItems marked;
  EXPECT_EQ(chooser->CollectMarkedItems(marked), 3);
  // The last item current, then removed: the current index stays inside the vector.
  chooser->SelectIndex(4, false);
  chooser->RemoveItem(items[4], true);
  EXPECT_EQ(chooser->GetSelectedIndex(), 3);
  while (!items.empty()) chooser->RemoveItem(items.front(), true);
  EXPECT_EQ(chooser->GetSelectedIndex(), -1);
  EXPECT_EQ(chooser->GetMarkedCount(), 0);
}

}  // namespace
