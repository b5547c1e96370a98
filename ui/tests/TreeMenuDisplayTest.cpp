#include <gtest/gtest.h>

#include "platform/fenestra/VMenuBar.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/TreeMenuDisplay.h"

using nexa::sLONG;
using nexa::VMenu;
using nexa::VRefPtr;
using nexa::VString;

namespace {

template <class T>
VRefPtr<T> Adopt(T* object) {
  return VRefPtr<T>::Adopt(object);
}

TEST(TreeMenuDisplay, ShownMenusCarryTheItemsStateAndFindTheirItemsBack) {
  auto file = Adopt(new VTreeMenu());
  auto open = Adopt(file->NewMenuItemWithText(VString("Open/O"), 0, true));
  auto line = Adopt(file->NewMenuItemWithText(VString("(-"), 0, true));
  auto quit = Adopt(file->NewMenuItemWithText(VString("(!XQuit"), 0, true));
  auto recent = Adopt(file->NewMenuItemWithText(VString("Recent"), 0, true));
  auto recentMenu = Adopt(new VTreeMenu());
  auto one = Adopt(recentMenu->NewMenuItemWithText(VString("one.txt"), 0, true));
  recent->SetSubMenu(recentMenu.Get());
  // A menu that holds itself is shown once, not forever.
  auto loop = Adopt(recentMenu->NewMenuItemWithText(VString("Again"), 0, true));
  loop->SetSubMenu(recentMenu.Get());
  open->SetModifiers(kMenuModShift);

  auto shown = Adopt(BuildDisplayedMenu(*file));
  ASSERT_EQ(shown->CountItems(), 4);
  EXPECT_EQ(shown->GetItem(0)->GetTitle().ToUTF8(), "Open");
  EXPECT_EQ(shown->GetItem(0)->GetShortcutKey(), nexa::kKeyA + ('O' - 'A'));
  EXPECT_EQ(shown->GetItem(0)->GetShortcutModifiers(), nexa::uLONG(nexa::kWSModControl | nexa::kWSModShift));
  EXPECT_TRUE(shown->GetItem(1)->IsSeparator());
  EXPECT_FALSE(shown->GetItem(2)->IsEnabled());
  EXPECT_TRUE(shown->GetItem(2)->IsChecked());
  VMenu* sub = shown->GetItem(3)->GetSubMenu();
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->CountItems(), 2);
  EXPECT_EQ(sub->GetItem(1)->GetSubMenu(), nullptr);
  EXPECT_EQ(FindTreeMenuItem(*file, *sub->GetItem(0)), one.Get());
  EXPECT_EQ(FindTreeMenuItem(*file, *shown->GetItem(2)), quit.Get());
  auto stranger = Adopt(new nexa::VMenuItem(nexa::kMenuItemCommand, VString("x"), VString("qzmenu:0")));
  EXPECT_EQ(FindTreeMenuItem(*file, *stranger), nullptr);

  // A bar shows the main bar's titles, then the second bar's.
  auto main = Adopt(new VTreeMenu());
  auto fileTitle = Adopt(main->NewMenuItemWithText(VString("File"), 0, true));
  fileTitle->SetSubMenu(file.Get());
  auto second = Adopt(new VTreeMenu());
  auto tools = Adopt(second->NewMenuItemWithText(VString("Tools"), 0, true));
  auto bar = Adopt(new nexa::VMenuBar(400));
  FillMenuBar(*bar, main.Get(), second.Get());
  ASSERT_EQ(bar->CountMenus(), 2);
  EXPECT_EQ(bar->GetMenu(0)->GetTitle().ToUTF8(), "File");
  EXPECT_EQ(bar->GetMenu(0)->CountItems(), 4);
  EXPECT_EQ(bar->GetMenu(1)->GetTitle().ToUTF8(), "Tools");
  loop->SetSubMenu(nullptr);  // the cycle would keep both alive
}

}  // namespace
