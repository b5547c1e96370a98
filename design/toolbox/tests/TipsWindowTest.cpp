// The type-ahead pop-up's lookups: a row's entry through the row's item data into the current
// table, the selected row, the current window, and the background colour it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "design/toolbox/ME_TipsWindow.h"
#include "platform/pictor/VColor.h"

using namespace nexa;

namespace {

// Entries named "e0", "e1"...; those listed hidden get no row.
VRefPtr<ITipInfoArray> Entries(sLONG count, std::vector<sLONG> hidden = {}) {
  auto tips = VRefPtr<ITipInfoArray>::Adopt(new ITipInfoArray);
  for (sLONG i = 0; i < count; ++i) {
    auto* tip = new ITipInfo(0, VString(("e" + std::to_string(i)).c_str()));
    tip->SetHidden(std::find(hidden.begin(), hidden.end(), i) != hidden.end());
    tips->Append(tip);
  }
  return tips;
}

std::string Shown(const ME_TipsWindow& window, sLONG row) {
  ITipInfo* tip = window.GetTipInfoOfRow(row);
  return tip ? tip->GetDisplayText().ToUTF8() : "null";
}

}  // namespace

TEST(TipsWindow, ARowGivesTheEntryItsItemDataNames) {
  VRefPtr<ITipInfoArray> tips = Entries(5, {1, 2});
  ME_TipsWindow window(tips.Get());
  // Hidden entries skipped: row 1 shows entry 3.
  ASSERT_EQ(window.GetList().GetRowCount(), 3);
  struct Case {
    sLONG row;
    const char* shown;
  } cases[] = {{0, "e0"}, {1, "e3"}, {2, "e4"}, {3, "null"}, {-1, "null"}, {100, "null"}};
  for (const Case& c : cases) EXPECT_EQ(Shown(window, c.row), c.shown) << "row " << c.row;
  // Item data that names no entry: negative, or past the table.
  window.GetList().SetItemData(0, -2);
  window.GetList().SetItemData(2, 5);
  EXPECT_EQ(Shown(window, 0), "null");
  EXPECT_EQ(Shown(window, 2), "null");
  // A new table: the rows are rebuilt and the same row gives another entry.
  window.SetTips(Entries(3, {0}).Get());
  EXPECT_EQ(window.GetList().GetRowCount(), 2);
  EXPECT_EQ(Shown(window, 0), "e1");
  EXPECT_EQ(Shown(window, 1), "e2");
  window.SetTips(nullptr);
  EXPECT_EQ(Shown(window, 0), "null");
}

TEST(TipsWindow, TheSelectedRowIsMinusOneWhenNoneIs) {
  ME_TipsWindow window(Entries(4).Get());
  EXPECT_EQ(window.GetSelectedRow(), -1);
  EXPECT_EQ(Shown(window, window.GetSelectedRow()), "null");
  window.GetList().SelectRow(2);
  EXPECT_EQ(window.GetSelectedRow(), 2);
  EXPECT_EQ(Shown(window, window.GetSelectedRow()), "e2");
  window.GetList().SelectRow(9);
  EXPECT_EQ(window.GetSelectedRow(), -1) << "a row the list lacks selects nothing";
  window.GetList().SelectRow(1);
  window.SetTips(Entries(4).Get());
  EXPECT_EQ(window.GetSelectedRow(), -1) << "rebuilt rows start unselected";
}

TEST(TipsWindow, OneWindowIsCurrentWhileItIsOpen) {
  EXPECT_EQ(ME_TipsWindow::GetCurrentWindow(), nullptr);
  {
    ME_TipsWindow window(Entries(1).Get());
    EXPECT_EQ(ME_TipsWindow::GetCurrentWindow(), &window);
  }
  EXPECT_EQ(ME_TipsWindow::GetCurrentWindow(), nullptr);
}

TEST(TipsWindow, TheBackColourIsTheWindowsOwnCopy) {
  const VColor yellow(255, 255, 204);
  ME_TipsWindow plain(Entries(1).Get());
  EXPECT_EQ(plain.GetBackColor(), nullptr);
  ME_TipsWindow window(Entries(1).Get(), &yellow);
  ASSERT_NE(window.GetBackColor(), nullptr);
  EXPECT_NE(window.GetBackColor(), &yellow);
  EXPECT_EQ(window.GetBackColor()->GetRGBColor(), yellow.GetRGBColor());
  const VColor* blue = window.SetBackColor(VColor(0, 0, 255));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(window.GetBackColor(), blue);
  EXPECT_EQ(blue->GetRGBColor(), 0x0000FFu);
  // Its own colour given back: still that colour.
  const VColor* again = window.SetBackColor(*window.GetBackColor());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetRGBColor(), 0x0000FFu);
}
