#include <gtest/gtest.h>

#include <string>

#include "platform/fundus/VLong.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VString;
using nexa::VValueBag;

namespace {

// Releases a retained object at the end of a scope.
template <class T>
struct Held {
  T* p;
  explicit Held(T* object) : p(object) {}
  ~Held() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T* get() const { return p; }
};

TEST(TreeMenuManager, ReferencesCountUpZeroPaddedToTwelveDigits) {
  VTreeMenuManager manager;
  EXPECT_EQ(manager.NewMenuRef().ToUTF8(), "|MR|000000000001");
  for (int i = 2; i < 1000; ++i) manager.NewMenuRef();
  EXPECT_EQ(manager.NewMenuRef().ToUTF8(), "|MR|000000001000");
  // Every menu gets its own, and is found by it until it goes.
  VString reference;
  {
    Held<VTreeMenu> menu(new VTreeMenu());
    reference = menu->GetReference();
    EXPECT_EQ(reference.GetLength(), 16);
    EXPECT_EQ(GetTreeMenuManager()->FindMenu(reference), menu.get());
    Held<VTreeMenu> other(new VTreeMenu());
    EXPECT_NE(other->GetReference().ToUTF8(), reference.ToUTF8());
  }
  EXPECT_FALSE(GetTreeMenuManager()->HasMenu(reference));
}

// A new menu is empty, of no database here, and replaces what its holder held.
TEST(TreeMenuManager, ANewMenuTakesTheHoldersPlace) {
  nexa::VRefPtr<VTreeMenu> holder;
  NewTreeMenu(holder, nullptr);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->GetItemCount(), 0);
  EXPECT_EQ(holder->GetDatabase(), nullptr);
  const VString first = holder->GetReference();
  EXPECT_TRUE(GetTreeMenuManager()->HasMenu(first));
  EXPECT_EQ(&NewTreeMenu(holder, nullptr), &holder);
  EXPECT_FALSE(GetTreeMenuManager()->HasMenu(first)) << "the menu held before is released";
}

TEST(TreeMenuItem, MetaCharactersOfTheTextSetStyleStateAndKey) {
  struct Case {
    const char* text;
    const char* shown;
    sLONG style;
    bool enabled, separator, checked;
    const char* key;
  } cases[] = {
      {"<B<IFile", "File", 3, true, false, false, ""},
      {"(Open", "Open", 0, false, false, false, ""},
      {"(-", "", 0, true, true, false, ""},
      {"-", "-", 0, true, true, false, ""},
      {"!XCheck", "Check", 0, true, false, true, ""},
      {"Quit/Q", "Quit", 0, true, false, false, "Q"},
      {"Slash/", "Slash/", 0, true, false, false, ""},
      {"Bang!", "Bang", 0, true, false, false, ""},
      {"\x01(<BRaw/Q", "(<BRaw/Q", 0, true, false, false, ""},
      {"<U<E(Both/K", "Both", 68, false, false, false, "K"},
  };
  for (const Case& c : cases) {
    Held<VTreeMenuItem> item(new VTreeMenuItem());
    item->SetText(VString(c.text), true);
    EXPECT_EQ(item->GetText().ToUTF8(), c.shown) << c.text;
    EXPECT_EQ(item->GetStyle(), c.style) << c.text;
    EXPECT_EQ(item->IsEnabled(), c.enabled) << c.text;
    EXPECT_EQ(item->IsSeparator(), c.separator) << c.text;
    EXPECT_EQ(item->GetChecked() == 1, c.checked) << c.text;
    EXPECT_TRUE(item->IsCheckable()) << c.text;
    EXPECT_EQ(item->GetKeyString().ToUTF8(), c.key) << c.text;
  }
  // Unparsed text is kept as given.
  Held<VTreeMenuItem> plain(new VTreeMenuItem());
  plain->SetText(VString("(Open/O"), false);
  EXPECT_EQ(plain->GetText().ToUTF8(), "(Open/O");
  EXPECT_TRUE(plain->IsEnabled());
}

TEST(TreeMenuItem, ChangesTakeNewStampsOnlyWhenSomethingChanged) {
  Held<VTreeMenuItem> item(new VTreeMenuItem());
  item->SetText(VString("Save"), true);
  const sLONG stamp = item->GetStamp();
  item->SetChanged(false);
  item->SetText(VString("Save"), true);
  EXPECT_TRUE(item->IsChanged());
  EXPECT_EQ(item->GetStamp(), stamp) << "the same text again: no new stamp";
  item->SetEnabled(true);  // already
  EXPECT_EQ(item->GetStamp(), stamp);
  item->SetEnabled(false);
  EXPECT_GT(item->GetStamp(), stamp);
  // The older shortcut form is read until a key text is set, which clears it.
  item->SetAttribute(VString("Qz_key"), nexa::VLong('S'));
  EXPECT_EQ(item->GetKeyString().ToUTF8(), "S");
  item->SetKeyString(VString("T"));
  sLONG old = -1;
  item->GetProperties().GetLong(VString("Qz_key"), old);
  EXPECT_EQ(old, 0);
}

TEST(TreeMenu, PositionsInsertRemoveAndFindItems) {
  Held<VTreeMenu> menu(new VTreeMenu());
  Held<VTreeMenuItem> b(menu->NewMenuItemWithText(VString("B"), 0, true));
  Held<VTreeMenuItem> a(menu->NewMenuItemWithText(VString("A"), 1, true));
  Held<VTreeMenuItem> c(menu->NewMenuItemWithText(VString("C"), 99, true));
  ASSERT_EQ(menu->GetItemCount(), 3);
  EXPECT_EQ(menu->GetMenuItemAt(1), a.get());
  EXPECT_EQ(menu->IndexOfItem(c.get()), 3);
  EXPECT_EQ(menu->RetainMenuItemAt(0), nullptr);
  EXPECT_EQ(menu->RetainMenuItemAt(4), nullptr);
  menu->RemoveMenuItemAt(2);
  EXPECT_EQ(menu->IndexOfItem(b.get()), 0);
  menu->RemoveMenuItemAt(7);  // nothing there
  EXPECT_EQ(menu->GetItemCount(), 2);
  EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(menu.get(), -1), 2);
  Held<VTreeMenu> empty(new VTreeMenu());
  EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(empty.get(), -1), 0);
  EXPECT_EQ(VTreeMenuManager::ResolveItemNumber(empty.get(), 3), 3);
}

TEST(TreeMenu, ACopySharingItsItemsSeesTheirChangesAndADeepCopyDoesNot) {
  Held<VTreeMenu> source(new VTreeMenu());
  Held<VTreeMenuItem> item(source->NewMenuItemWithText(VString("File"), 0, true));
  Held<VTreeMenu> sub(new VTreeMenu());
  Held<VTreeMenuItem> open(sub->NewMenuItemWithText(VString("Open"), 0, true));
  item->SetSubMenu(sub.get());
  Held<VTreeMenu> shared(VTreeMenu::NewCopy(*source.get(), true, false));
  Held<VTreeMenu> deep(VTreeMenu::NewCopy(*source.get(), false, true));
  EXPECT_EQ(shared->GetSourceReference().ToUTF8(), source->GetReference().ToUTF8());
  item->SetText(VString("Fichier"), false);
  EXPECT_EQ(shared->GetMenuItemAt(1)->GetText().ToUTF8(), "Fichier");
  EXPECT_EQ(deep->GetMenuItemAt(1)->GetText().ToUTF8(), "File");
  open->SetEnabled(false);
  Held<VTreeMenu> deepSub(deep->GetMenuItemAt(1)->RetainSubMenu());
  ASSERT_NE(deepSub.get(), nullptr);
  EXPECT_NE(deepSub.get(), sub.get());
  EXPECT_TRUE(deepSub->GetMenuItemAt(1)->IsEnabled());
  EXPECT_NE(deep->GetMenuItemAt(1)->GetReference(), item->GetReference());
  // The stamp of a menu is its latest change, its submenus' included.
  EXPECT_GE(source->GetMaxStamp(), sub->GetMaxStamp());
  source->SetChangedDeep(false);
  EXPECT_FALSE(source->IsChanged());
  open->SetEnabled(true);
  EXPECT_TRUE(source->IsChanged()) << "through the submenu";
}

TEST(TreeMenu, AMenuThatHoldsItselfIsWalkedOnceEverywhere) {
  Held<VTreeMenu> menu(new VTreeMenu());
  Held<VTreeMenuItem> again(menu->NewMenuItemWithText(VString("Again"), 0, true));
  Held<VTreeMenuItem> other(menu->NewMenuItemWithText(VString("Other"), 0, true));
  Held<VTreeMenu> sub(new VTreeMenu());
  Held<VTreeMenuItem> back(sub->NewMenuItemWithText(VString("Back"), 0, true));
  again->SetSubMenu(menu.get());  // directly
  other->SetSubMenu(sub.get());
  back->SetSubMenu(menu.get());   // and through another menu
  menu->SetChangedDeep(false);
  EXPECT_FALSE(menu->IsChanged());
  back->SetText(VString("Back home"), false);
  EXPECT_TRUE(menu->IsChanged());
  EXPECT_GE(menu->GetMaxStamp(), back->GetMaxStamp());
  // Stored and copied without the loops.
  VValueBag bag;
  menu->SaveToBag(bag);
  ASSERT_EQ(bag.GetElementsCount(VString("MenuItem")), 2);
  const VValueBag* first = bag.GetElements(VString("MenuItem"))->GetNth(1);
  EXPECT_EQ(first->GetElementsCount(VString("Menu")), 0);
  Held<VTreeMenu> copy(VTreeMenu::NewCopy(*menu.get(), false, true));
  EXPECT_EQ(copy->GetMenuItemAt(1)->GetSubMenu(), nullptr);
  VTreeMenu* subCopy = copy->GetMenuItemAt(2)->GetSubMenu();
  ASSERT_NE(subCopy, nullptr);
  EXPECT_EQ(subCopy->GetMenuItemAt(1)->GetSubMenu(), nullptr);
  // The loops hold references: they are broken for the menus to go.
  again->SetSubMenu(nullptr);
  back->SetSubMenu(nullptr);
}

TEST(TreeMenu, TheStoredFormRoundTripsAndOldGroupsMove) {
  Held<VTreeMenu> menu(new VTreeMenu());
  menu->SetIdProperty(2);
  menu->SetCustomDataLong(-1);
  Held<VTreeMenuItem> file(menu->NewMenuItemWithText(VString("File"), 0, true));
  Held<VTreeMenu> sub(new VTreeMenu());
  Held<VTreeMenuItem> quit(sub->NewMenuItemWithText(VString("Quit/Q"), 0, true));
  quit->SetMethodName(VString("DoQuit"));
  quit->SetStandardAction(0x0118);
  file->SetSubMenu(sub.get());
  VValueBag bag;
  menu->SaveToBag(bag);
  for (bool withSubMenus : {true, false}) {
    Held<VTreeMenu> loaded(new VTreeMenu());
    loaded->LoadFromBag(bag, withSubMenus);
    EXPECT_EQ(loaded->GetIdProperty(), 2);
    EXPECT_EQ(loaded->GetCustomDataLong(), -1);
    ASSERT_EQ(loaded->GetItemCount(), 1);
    EXPECT_EQ(loaded->GetMenuItemAt(1)->GetText().ToUTF8(), "File");
    Held<VTreeMenu> loadedSub(loaded->GetMenuItemAt(1)->RetainSubMenu());
    if (!withSubMenus) {
      EXPECT_EQ(loadedSub.get(), nullptr);
      continue;
    }
    ASSERT_NE(loadedSub.get(), nullptr);
    VTreeMenuItem* q = loadedSub->GetMenuItemAt(1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetText().ToUTF8(), "Quit");
    EXPECT_EQ(q->GetKeyString().ToUTF8(), "Q");
    EXPECT_EQ(q->GetMethodName().ToUTF8(), "DoQuit");
    EXPECT_EQ(q->GetStandardAction(), 0x0118);
  }
  struct Case {
    sLONG stored, loaded;
  } groups[] = {{15000, 30000}, {-3, -15003}, {15001, 15001}, {0, 0}};
  for (const Case& c : groups) {
    VValueBag one;
    one.SetString(VString("String"), VString("x"));
    one.SetLong(VString("IconID"), 7);
    one.AddElement(VString("CustomData"))->SetLong(VString("Qz_access_group"), c.stored);
    Held<VTreeMenuItem> item(new VTreeMenuItem());
    item->LoadFromBag(one, true);
    EXPECT_EQ(item->GetAccessGroup(), c.loaded) << c.stored;
    EXPECT_EQ(item->GetToolbarIconId(), 7);
  }
}

// A main bar of five menus and a second bar of three, installed in process 1.
TEST(TreeMenuManager, MenuNumbersNameTheMenusOfBothBars) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  manager->SetCurrentProcessProvider([] { return 1; });
  std::vector<VTreeMenu*> menus;
  auto bar = [&menus](int count, const char* prefix) {
    VTreeMenu* b = new VTreeMenu();
    for (int i = 1; i <= count; ++i) {
      Held<VTreeMenuItem> item(b->NewMenuItemWithText(VString((prefix + std::to_string(i)).c_str()), 0, true));
      Held<VTreeMenu> sub(new VTreeMenu());
      Held<VTreeMenuItem> entry(sub->NewMenuItemWithText(VString("entry"), 0, true));
      item->SetSubMenu(sub.get());
      menus.push_back(sub.get());
    }
    return b;
  };
  Held<VTreeMenu> main(bar(5, "M")), second(bar(3, "S"));
  ASSERT_TRUE(manager->SetMenuBar(main->GetReference(), 1, -1));
  ASSERT_TRUE(manager->SetWindowMenuBar(second->GetReference(), 2, -1));
  EXPECT_EQ(manager->GetProcessMenuBarRef(-1).ToUTF8(), main->GetReference().ToUTF8());
  auto resolve = [manager](sLONG n) {
    VTreeMenu* m = manager->ResolveMenu(VString(), n, -1);
    if (m) m->Release();
    return m;
  };
  EXPECT_EQ(resolve(-1), main.get());
  EXPECT_EQ(resolve(1), menus[0]);
  EXPECT_EQ(resolve(6), menus[5]);
  EXPECT_EQ(resolve(2049), menus[5]);
  EXPECT_EQ(resolve(8), menus[7]);
  EXPECT_EQ(resolve(9), nullptr);
  EXPECT_EQ(resolve(0), nullptr);
  EXPECT_EQ(resolve(2052), nullptr);
  // A reference wins over the number.
  VTreeMenu* byRef = manager->ResolveMenu(second->GetReference(), 3, -1);
  EXPECT_EQ(byRef, second.get());
  byRef->Release();
  VTreeMenuItem* holder = nullptr;
  Held<VTreeMenu> third(manager->ResolveMenu(VString(), 2051, -1, &holder));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetText().ToUTF8(), "S3");
  holder->Release();
  EXPECT_FALSE(manager->SetMenuBar(VString("|MR|999999999999"), 0, -1));
  manager->ForgetProcess(1);
  EXPECT_EQ(resolve(1), nullptr);
  manager->SetCurrentProcessProvider(nullptr);
}

TEST(TreeMenuManager, KeptMenusLiveUntilReleasedOrTheirDatabaseCloses) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  int a = 0, b = 0;  // two databases, never looked into
  auto* dbA = reinterpret_cast<VQzDatabase*>(&a);
  auto* dbB = reinterpret_cast<VQzDatabase*>(&b);
  const VString first = manager->NewMenu(VString(), dbA, false, true);
  const VString second = manager->NewMenu(VString(), dbB, false, true);
  ASSERT_TRUE(manager->HasMenu(first));
  {
    Held<VTreeMenuItem> item(manager->FindMenu(first)->NewMenuItemWithText(VString("One"), 0, true));
  }
  const VString copy = manager->NewMenu(first, dbA, false, true);
  ASSERT_TRUE(manager->HasMenu(copy));
  EXPECT_EQ(manager->FindMenu(copy)->GetItemCount(), 1);
  manager->ForgetDatabase(dbA);
  EXPECT_FALSE(manager->HasMenu(first));
  EXPECT_FALSE(manager->HasMenu(copy));
  EXPECT_TRUE(manager->HasMenu(second));
  manager->ReleaseMenu(second);
  EXPECT_FALSE(manager->HasMenu(second));
}

}  // namespace
