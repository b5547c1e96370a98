#include <gtest/gtest.h>

#include "app/base/VQzMenuBar.h"
#include "ui/WindowMenu.h"

using nexa::sLONG;
using nexa::VString;
namespace vz = vuzorere;

namespace {

// The items after the fixed ones: "-" for a line, the title otherwise, each followed by "*" when
// checked.
std::string Lines(const VWindowMenu& menu) {
  std::string out;
  for (sLONG i = kWindowMenuFixedItems + 1; i <= vz::CountMenuItems(menu.GetMenu()); ++i) {
    out += vz::IsSeparatorItem(menu.GetMenu(), i) ? "-" : GetLegacyMenuItemText(menu.GetMenu(), i).ToUTF8();
    if (vz::GetItemMark(menu.GetMenu(), i)) out += "*";
    out += " ";
  }
  return out;
}

std::string FixedStates(const VWindowMenu& menu) {
  std::string out;
  for (sLONG i : {1, 2, 4, 5}) out += vz::IsMenuItemEnabled(menu.GetMenu(), i) ? '1' : '0';
  return out;
}

TEST(WindowMenu, WithoutWindowsItEndsAtItsFixedItemsAllDisabled) {
  VWindowMenu menu;
  menu.Rebuild({}, true);
  EXPECT_EQ(vz::CountMenuItems(menu.GetMenu()), 5);
  EXPECT_EQ(FixedStates(menu), "0000");
  menu.Rebuild({VWindowMenuInfo(3, VString("Orders"), WindowTag("FORM"))}, false);
  EXPECT_EQ(FixedStates(menu), "0000") << "no database open";
  menu.Rebuild({VWindowMenuInfo(3, VString("Orders"), WindowTag("FORM"))}, true);
  EXPECT_EQ(FixedStates(menu), "1111");
  menu.Rebuild({}, true);
  EXPECT_EQ(vz::CountMenuItems(menu.GetMenu()), 5) << "the old list goes";
}

TEST(WindowMenu, WindowsAreGroupedByKindAndSortedByTitle) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> windows;  // title, tag
    const char* lines;
  } cases[] = {
      // Documents before methods, each kind a group of its own.
      {{{"zeta", "PROC"}, {"Orders", "FORM"}, {"alpha", "PROC"}}, "- Orders - alpha zeta "},
      // The design tools follow one another without lines; the about box and clipboard too.
      {{{"Explorer", "EXPL"}, {"Structure", "NSTR"}, {"About", "ABOU"}, {"Clip", "CLIP"}, {"Debug", "RtEx"}},
       "- Structure Explorer Debug Clip About "},
      // A tool window after a document starts no group; an unknown tag comes last.
      {{{"Search", "SRCH"}, {"Lib", "ObjL"}, {"x", "Wxyz"}, {"Main", "USER"}}, "- Main - Lib - Search x "},
      // A title is shown as it is, its meta-characters too.
      {{{"(Sales/Q;2", "FORM"}}, "- (Sales/Q;2 "},
  };
  for (const Case& c : cases) {
    std::vector<VWindowMenuInfo> entries;
    sLONG index = 1;
    for (const auto& [title, tag] : c.windows)
      entries.emplace_back(index++, VString(title),
                           nexa::uLONG(uint8_t(tag[0])) << 24 | nexa::uLONG(uint8_t(tag[1])) << 16 |
                               nexa::uLONG(uint8_t(tag[2])) << 8 | uint8_t(tag[3]));
    VWindowMenu menu;
    menu.Rebuild(entries, true);
    EXPECT_EQ(Lines(menu), c.lines);
  }
}

TEST(WindowMenu, ItemsMapBackToTheirWindowsAndTheFrontWindowIsChecked) {
  VWindowMenu menu;
  std::vector<VWindowMenuInfo> entries = {VWindowMenuInfo(11, VString("b"), WindowTag("PROC")),
                                          VWindowMenuInfo(12, VString("Orders"), WindowTag("FORM")),
                                          VWindowMenuInfo(13, VString("a"), WindowTag("PROC"))};
  ASSERT_TRUE(menu.Update(1, 13, entries, true));
  EXPECT_EQ(Lines(menu), "- Orders - a* b ");
  // Item 7 is the first window; the line between the groups stands for no window.
  EXPECT_EQ(menu.GetItemTable(), (std::vector<sLONG>{12, 0, 13, 11}));
  EXPECT_EQ(menu.GetWindowIndexOfItem(7), 12);
  EXPECT_EQ(menu.GetWindowIndexOfItem(8), 0);
  EXPECT_EQ(menu.GetWindowIndexOfItem(9), 13);
  EXPECT_EQ(menu.GetWindowIndexOfItem(10), 11);
  EXPECT_EQ(menu.GetWindowIndexOfItem(11), 0);
  EXPECT_EQ(menu.GetWindowIndexOfItem(1), 0);
  EXPECT_FALSE(menu.Update(1, 13, {}, true)) << "nothing changed: the menu stays";
  EXPECT_EQ(Lines(menu), "- Orders - a* b ");
  // Another front window: rebuilt, only the new one checked.
  ASSERT_TRUE(menu.Update(1, 11, entries, true));
  EXPECT_EQ(Lines(menu), "- Orders - a b* ");
  menu.UpdateWindowItemTitle(12, VString("Orders (3)"));
  menu.UpdateWindowItemTitle(99, VString("none"));
  menu.CheckWindowItem(99, true);
  EXPECT_EQ(Lines(menu), "- Orders (3) - a b* ");
}

TEST(WindowMenu, OnlyTaggedVisibleWindowsAndListedDialogsTakePart) {
  struct Case {
    const char* tag;
    bool visible, listedDialog, taken;
  } cases[] = {{"FORM", true, false, true},  {"FORM", false, false, false}, {"TABL", true, true, false},
               {"DLQZ", true, false, false}, {"DLQZ", true, true, true},    {"\0\0\0\0", true, true, false}};
  for (const Case& c : cases) {
    const nexa::uLONG tag = nexa::uLONG(uint8_t(c.tag[0])) << 24 | nexa::uLONG(uint8_t(c.tag[1])) << 16 |
                            nexa::uLONG(uint8_t(c.tag[2])) << 8 | uint8_t(c.tag[3]);
    EXPECT_EQ(IsWindowMenuCandidate(tag, c.visible, c.listedDialog), c.taken) << c.tag;
  }
}

}  // namespace
