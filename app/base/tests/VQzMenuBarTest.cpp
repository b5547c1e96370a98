#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/base/VQzMenuBar.h"

using nexa::VString;
namespace vz = vuzorere;

namespace {

VQzMenuBar* gCurrent = nullptr;

class LegacyMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = vz::GetInstalledMenuList();
    SetCurrentProcessMenuBarProvider([] { return gCurrent; });
  }
  void TearDown() override {
    SetCurrentProcessMenuBarProvider(nullptr);
    gCurrent = nullptr;
    vz::InstallMenuList(saved);
  }
  // A bar holding menus of the ids given, each with three items, owned by the bar.
  static VQzMenuBar* BarWith(std::initializer_list<nexa::sWORD> ids) {
    auto* bar = new VQzMenuBar(VQzMenuBar::kEmpty);
    for (nexa::sWORD id : ids) {
      vz::MenuHandle menu = NewLegacyMenu(id, VString(("M" + std::to_string(id)).c_str()));
      AppendLegacyMenuItems(menu, VString("One;Two;Three"));
      bar->AddMenu(menu, 0, true);
    }
    return bar;
  }
  vz::Handle saved = nullptr;
};

TEST_F(LegacyMenuBarTest, AnEmptyBarIsAListOf518ZeroBytes) {
  VQzMenuBar* bar = new VQzMenuBar(VQzMenuBar::kEmpty);
  ASSERT_EQ(vz::GetHandleSize(bar->GetMenuList()), 518);
  const char* bytes = *bar->GetMenuList();
  EXPECT_TRUE(std::all_of(bytes, bytes + 518, [](char c) { return c == 0; }));
  EXPECT_EQ(bar->CountMenus(), 0);
  EXPECT_EQ(VQzMenuBar::Release(bar), 0);
  EXPECT_EQ(VQzMenuBar::Retain(nullptr), 0);
  EXPECT_EQ(VQzMenuBar::Release(nullptr), 0);
}

TEST_F(LegacyMenuBarTest, ABackgroundBarChangesWithoutTouchingTheInstalledList) {
  VQzMenuBar* front = BarWith({1, 1400});
  VQzMenuBar* back = BarWith({1, 1500});
  front->Install(1);
  const vz::Handle shown = vz::GetInstalledMenuList();
  back->AddMenu(NewLegacyMenu(1800, VString("Records")), 0, true);
  back->AddMenu(NewLegacyMenu(151, VString("Find")), -1, true);
  back->DeleteMenuById(1500);
  EXPECT_EQ(vz::GetInstalledMenuList(), shown);
  EXPECT_TRUE(front->IsInstalled());
  EXPECT_EQ(front->CountMenus(), 2);
  EXPECT_NE(front->GetMenuById(1400), nullptr);
  EXPECT_EQ(front->GetMenuById(1800), nullptr);
  // Bar menus first, then the submenus.
  ASSERT_EQ(back->CountMenus(), 3);
  EXPECT_EQ(vz::GetMenuID(back->GetMenuAt(1)), 1);
  EXPECT_EQ(vz::GetMenuID(back->GetMenuAt(2)), 1800);
  EXPECT_EQ(vz::GetMenuID(back->GetMenuAt(3)), 151);
  EXPECT_EQ(back->GetMenuAt(4), nullptr);
  EXPECT_EQ(vz::CountBarMenus(back->GetMenuList()), 2);
  VQzMenuBar::Release(back);
  VQzMenuBar::Release(front);
}

TEST_F(LegacyMenuBarTest, InstallingAnotherBarKeepsTheOldBarsMenusAndReleasingTheShownBarKeepsThemVisible) {
  VQzMenuBar* a = BarWith({1, 1400});
  VQzMenuBar* b = BarWith({1, 1500, 1800});
  a->Install(1);
  b->Install(2);
  EXPECT_EQ(VQzMenuBar::GetInstalledProcess(), 2);
  EXPECT_EQ(a->CountMenus(), 2);
  EXPECT_EQ(vz::CountMenus(vz::GetInstalledMenuList()), 3);
  // A copy of what is shown, and a bar that shares the shown list.
  VQzMenuBar* copy = new VQzMenuBar(VQzMenuBar::kCopyOfInstalled);
  VQzMenuBar* shared = new VQzMenuBar(VQzMenuBar::kInstalledList);
  EXPECT_EQ(copy->CountMenus(), 3);
  EXPECT_FALSE(copy->IsInstalled());
  EXPECT_TRUE(shared->IsInstalled());
  VQzMenuBar::Release(shared);
  const vz::Handle shown = vz::GetInstalledMenuList();
  VQzMenuBar::Release(b);
  EXPECT_EQ(vz::GetInstalledMenuList(), shown);
  ASSERT_NE(vz::GetMenuHandle(1500), nullptr);
  EXPECT_EQ(vz::CountMenuItems(vz::GetMenuHandle(1500)), 3);
  EXPECT_EQ(VQzMenuBar::GetInstalled(), nullptr);
  // The copy shares its menus: going, it empties them (the built-in bars that are copies live
  // for the whole run).
  VQzMenuBar::Release(copy);
  EXPECT_EQ(vz::CountMenuItems(vz::GetMenuHandle(1500)), 0);
  // The list left to the layer goes once another bar shows.
  a->Install(1);
  EXPECT_EQ(vz::CountMenus(vz::GetInstalledMenuList()), 2);
  VQzMenuBar::Release(a);
}

TEST_F(LegacyMenuBarTest, DisablingAllButOneMenuLeavesTheApplicationMenusOtherItemsAndEnablingUndoesIt) {
  VQzMenuBar* bar = BarWith({1, 1400, 1500});
  gCurrent = bar;
  bar->Install(1);
  const auto draws = vz::GetMenuBarDrawCount();
  bar->DisableMenusExcept(1500);
  vz::MenuHandle app = bar->GetMenuById(1);
  EXPECT_FALSE(vz::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(vz::IsMenuItemEnabled(app, 2));
  EXPECT_TRUE(vz::IsMenuItemEnabled(app, 0));
  EXPECT_FALSE(vz::IsMenuItemEnabled(bar->GetMenuById(1400), 0));
  EXPECT_FALSE(vz::IsMenuItemEnabled(bar->GetMenuById(1400), 2));
  EXPECT_TRUE(vz::IsMenuItemEnabled(bar->GetMenuById(1500), 2));
  EXPECT_GT(vz::GetMenuBarDrawCount(), draws);
  bar->EnableMenus();
  EXPECT_TRUE(vz::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(vz::IsMenuItemEnabled(bar->GetMenuById(1400), 2));
  VQzMenuBar::Release(bar);
}

TEST(LegacyMenuItems, ShortcutsSetTheKeyAndTheModifierByte) {
  struct Case {
    bool shift, alt, command;
    const char* key;
    uint8_t cmd, modifiers;
  } cases[] = {
      {false, false, true, "Q", 'Q', 0x00},
      {false, false, false, "Q", 'Q', 0x00},  // one character: always the command key
      {true, true, false, "K", 'K', 0x60},
      {true, false, false, "F5", 21, 0xC0},
      {false, true, true, "up arrow", 1, 0x20},
      {false, false, true, "[Page down]", 13, 0x00},
      {false, false, true, "F12", 28, 0x00},
      {false, false, true, "nonsense", 0, 0x00},
      {false, false, true, "", 0, 0x00},
  };
  vz::MenuHandle menu = NewLegacyMenu(300, VString("Method"));
  AppendLegacyMenuItems(menu, VString("Item"));
  for (const Case& c : cases) {
    vz::SetMenuItemModifiers(menu, 1, 0x80);
    SetLegacyItemShortcut(menu, 1, c.shift, c.alt, true, c.command, VString(c.key));
    EXPECT_EQ(vz::GetItemCmd(menu, 1), c.cmd) << c.key;
    EXPECT_EQ(vz::GetMenuItemModifiers(menu, 1), c.modifiers) << c.key;
  }
  vz::DisposeMenu(menu);
}

TEST(LegacyMenuItems, TheItemSyntaxAndLiteralTexts) {
  vz::MenuHandle menu = NewLegacyMenu(1400, VString("File"));
  AppendLegacyMenuItems(menu, VString("(Open;(-;<BQuit/Q;!xCheck"));
  ASSERT_EQ(vz::CountMenuItems(menu), 4);
  EXPECT_FALSE(vz::IsMenuItemEnabled(menu, 1));
  EXPECT_TRUE(vz::IsSeparatorItem(menu, 2));
  EXPECT_EQ(GetLegacyMenuItemText(menu, 3).ToUTF8(), "Quit");
  EXPECT_EQ(vz::GetItemStyle(menu, 3), 1);
  EXPECT_EQ(vz::GetItemCmd(menu, 3), 'Q');
  EXPECT_EQ(vz::GetItemMark(menu, 4), 'x');
  // Inserted literally: no meta-character is read, an ampersand is doubled for the layer.
  InsertLegacyMenuItem(menu, VString("Save & (Close)/W"), 1);
  EXPECT_EQ(vz::CountMenuItems(menu), 5);
  EXPECT_EQ(vz::GetMenuItemText(menu, 2), "Save && (Close)/W");
  EXPECT_TRUE(vz::IsMenuItemEnabled(menu, 2));
  EXPECT_EQ(vz::GetItemCmd(menu, 2), 0);
  SetLegacyMenuItemText(menu, 2, VString("Caf\xc3\xa9"));
  EXPECT_EQ(vz::GetMenuItemText(menu, 2), "Caf\x8e");  // the layer's 8-bit set
  EXPECT_EQ(GetLegacyMenuItemText(menu, 2).ToUTF8(), "Caf\xc3\xa9");
  SetLegacyMenuItemText(menu, 2, VString(std::string(300, 'x').c_str()));
  EXPECT_EQ(vz::GetMenuItemText(menu, 2).size(), 255u);
  vz::DisposeMenu(menu);
  EXPECT_FALSE(vz::IsLiveMenu(menu));
}

}  // namespace
