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

#include "platform/fenestra/tests/FenestraTestSupport.h"
#include "ui/VTreeMenuContextualResults.h"

namespace {

class TreeMenuPopUp : public nexa::HeadlessWindowsTest {
 protected:
  // Keys the user presses while the pop-up is shown.
  void Keys(std::initializer_list<nexa::uLONG> keys) {
    for (nexa::uLONG key : keys) fUser.Then([this, key] { fServer.InjectKey(key, 0); });
  }
  nexa::QueuedUserActions fUser;
};

TEST_F(TreeMenuPopUp, TheChoiceNamesTheItemItsMenuAndItsPlace) {
  nexa::VWindow window = OpenWindow(nexa::VRect(100, 100, 300, 200));
  auto menu = Adopt(new VTreeMenu());
  auto first = Adopt(menu->NewMenuItemWithText(VString("First"), 0, true));
  auto more = Adopt(menu->NewMenuItemWithText(VString("More"), 0, true));
  auto sub = Adopt(new VTreeMenu());
  auto deep = Adopt(sub->NewMenuItemWithText(VString("Deep"), 0, true));
  auto deeper = Adopt(sub->NewMenuItemWithText(VString("Deeper"), 0, true));
  more->SetSubMenu(sub.Get());

  // Nothing chosen: -1, -1, no objects.
  Keys({nexa::kKeyEscape});
  VTreeMenuContextualResults none = menu->ShowContextual(window, nexa::VPoint(10, 10), 0);
  EXPECT_FALSE(none.HasChoice());
  EXPECT_EQ(none.GetItemNumber(), -1);
  EXPECT_EQ(none.GetMenuId(), -1);
  EXPECT_EQ(none.RetainItem(), nullptr);
  EXPECT_EQ(none.RetainMenu(), nullptr);

  // The second item of the submenu: its place, the submenu's number after the root's.
  Keys({nexa::kKeyDown, nexa::kKeyDown, nexa::kKeyRight, nexa::kKeyDown, nexa::kKeyReturn});
  VTreeMenuContextualResults chosen = menu->ShowContextual(window, nexa::VPoint(10, 10), 0);
  ASSERT_TRUE(chosen.HasChoice());
  EXPECT_EQ(chosen.GetItemNumber(), 2);
  EXPECT_EQ(chosen.GetMenuId(), VTreeMenuContextualResults::kFirstMenuId + 1);
  auto item = Adopt(chosen.RetainItem());
  auto holder = Adopt(chosen.RetainMenu());
  EXPECT_EQ(item.Get(), deeper.Get());
  EXPECT_EQ(holder.Get(), sub.Get());
  // A copy holds the same objects, and keeps them when the original goes.
  const sLONG before = deeper->GetRefCount();
  {
    VTreeMenuContextualResults copy = chosen;
    EXPECT_EQ(deeper->GetRefCount(), before + 1);
    chosen = VTreeMenuContextualResults();
    EXPECT_EQ(deeper->GetRefCount(), before);
    EXPECT_EQ(Adopt(copy.RetainItem()).Get(), deeper.Get());
  }
  EXPECT_EQ(deeper->GetRefCount(), before - 1);
  // An item of the root menu.
  Keys({nexa::kKeyDown, nexa::kKeyReturn});
  VTreeMenuContextualResults root = menu->ShowContextual(window, nexa::VPoint(10, 10), 0);
  EXPECT_EQ(root.GetItemNumber(), 1);
  EXPECT_EQ(root.GetMenuId(), VTreeMenuContextualResults::kFirstMenuId);
  EXPECT_EQ(Adopt(root.RetainItem()).Get(), first.Get());
}

}  // namespace
