// Menus made from lists: numbering in depth-first order, sub-menus and separators, fonts derived
// from the items' own attributes, icons, and items that cannot be chosen.
#include <gtest/gtest.h>

#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeMenus.h"
#include "platform/fenestra/VMenu.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

// Fonts are made: the repository's fonts for the run, the layer shut down at its end.
namespace {

class TreeMenusTest : public ::testing::Test {
 protected:
  TreeMenusTest() {
    Append(fList.Get(), "a");
    b = Append(fList.Get(), "b");
    Append(fList.Get(), "c");
    auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
    Append(sub.Get(), "b1");
    Append(sub.Get(), "b2");
    b->SetSubList(sub.Get());
  }
  static VTreeItem* Append(VTree* list, const char* text) {
    VTreeItem* item = list->AddNewItem(VString(text), 0, 0, nullptr, 0);
    item->Release();
    return item;
  }
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  VRefPtr<VTree> fList = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  VTreeItem* b = nullptr;
};

TEST_F(TreeMenusTest, NumbersItemsInDepthFirstOrder) {
  auto menu = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), nullptr, VString("prefix"), nullptr));
  ASSERT_EQ(menu->CountItems(), 3);
  EXPECT_EQ(menu->GetItem(0)->GetCommandID().ToUTF8(), "prefix1");
  ASSERT_NE(menu->GetItem(1)->GetSubMenu(), nullptr);
  EXPECT_TRUE(menu->GetItem(1)->GetCommandID().IsEmpty());
  EXPECT_EQ(menu->GetItem(1)->GetSubMenu()->GetItem(0)->GetCommandID().ToUTF8(), "prefix3");
  EXPECT_EQ(menu->GetItem(1)->GetSubMenu()->GetItem(1)->GetCommandID().ToUTF8(), "prefix4");
  EXPECT_EQ(menu->GetItem(2)->GetCommandID().ToUTF8(), "prefix5");
  // Limited to one level, b is a command and its children are not counted.
  auto shallow = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), nullptr, VString("p"), nullptr, 1));
  EXPECT_EQ(shallow->GetItem(1)->GetCommandID().ToUTF8(), "p2");
  EXPECT_EQ(shallow->GetItem(2)->GetCommandID().ToUTF8(), "p3");
  // "-" with children is a sub-menu, without a separator.
  b->SetText(VString("-"));
  Append(fList.Get(), "-");
  auto withSeparator = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), nullptr, VString("p"), nullptr));
  EXPECT_NE(withSeparator->GetItem(1)->GetSubMenu(), nullptr);
  EXPECT_TRUE(withSeparator->GetItem(3)->IsSeparator());
}

TEST_F(TreeMenusTest, ItemFontsDeriveFromTheMenuFont) {
  fList->GetItemAt(1)->SetStyle(1);                 // a: bold
  fList->GetItemAt(3)->SetFontSize(20);             // c: larger
  b->GetSubList()->GetItemAt(2)->SetStyle(2 | 4);   // b2: italic, underlined
  auto base = VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(VString("Arial"), 0, 12));
  auto menu = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), base.Get(), VString("p"), nullptr));
  const nexa::VFont* a = menu->GetItem(0)->GetFont();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsBold());
  EXPECT_EQ(a->GetSize(), 12);
  EXPECT_EQ(a->GetName().ToUTF8(), "Arial");
  EXPECT_EQ(menu->GetItem(1)->GetFont(), nullptr) << "b has no font attribute of its own";
  ASSERT_NE(menu->GetItem(2)->GetFont(), nullptr);
  EXPECT_EQ(menu->GetItem(2)->GetFont()->GetSize(), 20);
  EXPECT_FALSE(menu->GetItem(2)->GetFont()->IsBold());
  const nexa::VFont* b2 = menu->GetItem(1)->GetSubMenu()->GetItem(1)->GetFont();
  ASSERT_NE(b2, nullptr);
  EXPECT_TRUE(b2->IsItalic() && b2->IsUnderline() && !b2->IsBold());
  // Without a font every item keeps the menu's.
  auto plain = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), nullptr, VString("p"), nullptr));
  EXPECT_EQ(plain->GetItem(0)->GetFont(), nullptr);
  EXPECT_EQ(plain->GetItem(2)->GetFont(), nullptr);
}

TEST_F(TreeMenusTest, IconsAndItemsThatCannotBeChosen) {
  nexa::VPicture icon;
  const char bytes[] = "an encoding";
  icon.FromData(bytes, sizeof bytes);
  fList->GetItemAt(3)->SetIconPicture(&icon);
  fList->GetItemAt(1)->SetEnterable(false);
  fList->GetItemAt(3)->SetEnterable(true);
  auto menu = VRefPtr<nexa::VMenu>::Adopt(
      NewMenuFromTree(fList.Get(), nullptr, VString("p"), nullptr, -1, kTreeMenuDisableNotEnterable));
  EXPECT_FALSE(menu->GetItem(0)->IsEnabled());
  EXPECT_TRUE(menu->GetItem(2)->IsEnabled());
  EXPECT_EQ(menu->GetItem(0)->GetIcon(), nullptr);
  ASSERT_NE(menu->GetItem(2)->GetIcon(), nullptr);
  EXPECT_FALSE(menu->GetItem(2)->GetIcon()->IsEmpty());
  // Other menus offer every item.
  auto plain = VRefPtr<nexa::VMenu>::Adopt(NewMenuFromTree(fList.Get(), nullptr, VString("p"), nullptr));
  EXPECT_TRUE(plain->GetItem(0)->IsEnabled());
}

}  // namespace
