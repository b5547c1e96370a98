// Which view answers for a list on a form, and the questions that views answer for lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeDisplays.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// Forms are only compared by address here.
char gFormA, gFormB;
VFormContext* const kFormA = reinterpret_cast<VFormContext*>(&gFormA);
VFormContext* const kFormB = reinterpret_cast<VFormContext*>(&gFormB);

// A view of a list as the list operations see it.
struct FakeView : IDisplayLink {
  ETreeDisplayKind kind = ETreeDisplayKind::kArea;
  VFormContext* form = kFormA;
  bool loaded = true, hidden = false, current = false;
  std::vector<VTreeItem*> selected;
  std::vector<VTreeItem*> collapsed;

  ETreeDisplayKind GetDisplayKind() const override { return kind; }
  VFormContext* GetDisplayFormContext() const override { return form; }
  bool IsDisplayLoaded() const override { return loaded; }
  bool IsDisplayHidden() const override { return hidden; }
  bool IsDisplayCurrentObject() const override { return current; }
  void SelectItem(VTreeItem* item, bool) override { selected.push_back(item); }
  sLONG CountSelectedItems() const override { return sLONG(selected.size()); }
  bool IsItemCollapsed(VTreeItem* item) const override {
    return std::find(collapsed.begin(), collapsed.end(), item) != collapsed.end();
  }
  void SetItemCollapsed(VTreeItem* item, bool value) override {
    if (value) collapsed.push_back(item);
  }
};

class TreeDisplaysTest : public ::testing::Test {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  VRefPtr<VTree> fList = VRefPtr<VTree>::Adopt(new VTree(nullptr));
};

}  // namespace

TEST_F(TreeDisplaysTest, TheBestViewIsLoadedShownAndCurrent) {
  FakeView hiddenUnloaded, shown, currentOne, otherForm, popUp;
  hiddenUnloaded.loaded = false, hiddenUnloaded.hidden = true;
  shown.loaded = true;
  currentOne.current = true;
  otherForm.form = kFormB;
  popUp.kind = ETreeDisplayKind::kPopUpMenu;
  for (FakeView* v : {&hiddenUnloaded, &popUp, &shown, &otherForm, &currentOne}) v->SetList(fList.Get());
  EXPECT_EQ(fList->FindBestDisplay(true, kFormA), &currentOne);
  currentOne.SetList(nullptr);
  EXPECT_EQ(fList->FindBestDisplay(true, kFormA), &shown);
  shown.SetList(nullptr);
  // An area that scores nothing is never taken; a view of another kind on the form is.
  EXPECT_EQ(fList->FindBestDisplay(true, kFormA), &popUp);
  popUp.SetList(nullptr);
  EXPECT_EQ(fList->FindBestDisplay(true, kFormA), nullptr);
  // A pop-up of another form never answers for this one.
  FakeView popUpElsewhere;
  popUpElsewhere.kind = ETreeDisplayKind::kPopUpMenu;
  popUpElsewhere.form = kFormB;
  popUpElsewhere.SetList(fList.Get());
  EXPECT_EQ(fList->FindBestDisplay(true, kFormA), nullptr);
  popUpElsewhere.SetList(nullptr);
  // Without views only, the first link of any kind.
  EXPECT_EQ(fList->FindBestDisplay(false, kFormA), &hiddenUnloaded);
  EXPECT_EQ(fList->FindBestDisplay(true, nullptr), nullptr);
  EXPECT_EQ(fList->FindBestDisplay(true, kFormB), &otherForm);
}

TEST_F(TreeDisplaysTest, WithoutAViewTheListItselfAnswers) {
  VTreeItem* a = fList->AddNewItem(VString("a"), 1, 0, nullptr, 0);
  a->Release();
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  VTreeItem* a1 = sub->AddNewItem(VString("a1"), 2, 0, nullptr, 0);
  a1->Release();
  a->SetSubList(sub.Get());
  EXPECT_EQ(CountDisplayedItems(fList.Get(), false, kFormA), 1);
  EXPECT_FALSE(IsItemCollapsedInDisplay(fList.Get(), a, false, kFormA));
  EXPECT_TRUE(IsItemCollapsedInDisplay(fList.Get(), nullptr, false, kFormA));
  // Expanding an item without a view expands the items above it.
  SetItemCollapsedInDisplay(fList.Get(), a1, false, false, kFormA);
  EXPECT_FALSE(a->IsCollapsed());
  SelectTreeItem(fList.Get(), a1, false, false, kFormA);
  EXPECT_EQ(fList->GetPendingReference(1), 2);
  EXPECT_EQ(GetPositionOfItemInDisplay(fList.Get(), a1, false, kFormA), 2);

  FakeView view;
  view.SetList(fList.Get());
  SetItemCollapsedInDisplay(fList.Get(), a, true, true, kFormA);
  EXPECT_TRUE(IsItemCollapsedInDisplay(fList.Get(), a, true, kFormA));
  EXPECT_FALSE(a->IsCollapsed());  // the view keeps its own state
  SelectTreeItem(fList.Get(), a, false, true, kFormA);
  EXPECT_EQ(CountSelectedItemsByRef(fList->GetListRef(), true, kFormA), 1);
}
