// The hierarchical list model: numbering, insertion, removal and their notices, sub-lists,
// sorting, copies, links and the pending selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fundus/VValue.h"
#include "platform/fundus/VValueBag.h"

#include "lists/PropertyBagUtilities.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeWalks.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// Every test numbers its lists from 1 in a registry of its own.
class TreeTest : public ::testing::Test {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
};

VRefPtr<VTree> NewList() { return VRefPtr<VTree>::Adopt(new VTree(nullptr)); }

VTreeItem* Append(VTree* list, const char* text, sLONG ref = 0) {
  VTreeItem* item = list->AddNewItem(VString(text), ref, 0, nullptr, 0);
  item->Release();
  return item;
}

std::string Texts(const VTree* list) {
  std::string out;
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
    if (!out.empty()) out += ",";
    out += list->GetItemAt(i)->GetTextRef().ToUTF8();
  }
  return out;
}

// A view that notes what it hears: "list:code:item:extra".
struct RecordingLink : IDisplayLink {
  std::vector<std::string> heard;
  void ListChanged(VTree* list, VTreeItem* item, sLONG code, sLONG extra) override {
    heard.push_back(std::to_string(list ? list->GetListRef() : 0) + ":" + std::to_string(code) + ":" +
                    (item ? item->GetTextRef().ToUTF8() : "-") + ":" + std::to_string(extra));
  }
};

}  // namespace

TEST_F(TreeTest, NumbersStartAtOneAndAreNeverGivenTwice) {
  VTree* first = new VTree(nullptr);
  VTree* second = new VTree(nullptr);
  EXPECT_EQ(first->GetListRef(), 1);
  EXPECT_EQ(second->GetListRef(), 2);
  EXPECT_EQ(fRegistry->GetListRef(second), 2);  // asking again gives the same and costs nothing
  first->Release();
  EXPECT_EQ(RetainTreeFromRef(1), nullptr);
  VTree* third = new VTree(nullptr);
  EXPECT_EQ(third->GetListRef(), 3);
  EXPECT_EQ(RetainTreeFromRef(0), nullptr);
  EXPECT_EQ(RetainTreeFromRef(-1), nullptr);
  second->Release();
  third->Release();
}

TEST_F(TreeTest, InsertionOutsideThePositionsAppends) {
  struct Case {
    sLONG position;
    const char* expected;
  } cases[] = {{0, "a,b,x"}, {3, "a,b,x"}, {-4, "a,b,x"}, {99, "a,b,x"}, {1, "x,a,b"}, {2, "a,x,b"}};
  for (const Case& c : cases) {
    VRefPtr<VTree> list = NewList();
    Append(list.Get(), "a");
    Append(list.Get(), "b");
    VTreeItem* x = list->AddNewItem(VString("x"), 0, 0, nullptr, c.position);
    x->Release();
    EXPECT_EQ(Texts(list.Get()), c.expected) << "position " << c.position;
    EXPECT_EQ(x->GetParentTree(), list.Get());
  }
}

TEST_F(TreeTest, RemovingAnItemSendsTwoThenThree) {
  VRefPtr<VTree> list = NewList();
  Append(list.Get(), "a");
  VTreeItem* b = Append(list.Get(), "b");
  RecordingLink link;
  link.SetList(list.Get());
  link.heard.clear();
  list->RemoveItem(b, true);
  EXPECT_EQ(link.heard, (std::vector<std::string>{"1:2:b:0", "1:3:-:0"}));
  EXPECT_EQ(Texts(list.Get()), "a");
}

TEST_F(TreeTest, ClearingTellsBeforeAndAfterOnlyAsAsked) {
  for (sLONG notify : {0, 1, 2}) {
    VRefPtr<VTree> list = NewList();
    Append(list.Get(), "a");
    Append(list.Get(), "b");
    RecordingLink link;
    link.SetList(list.Get());
    link.heard.clear();
    list->RemoveAllItems(false, false, false, false, notify);
    const sLONG n = list->GetListRef();
    std::vector<std::string> expected;
    if (notify == 1) expected.push_back(std::to_string(n) + ":8:-:0");
    if (notify != 0) expected.push_back(std::to_string(n) + ":9:-:1");
    EXPECT_EQ(link.heard, expected) << "notify " << notify;
    EXPECT_EQ(list->GetItemCount(), 0);
  }
}

TEST_F(TreeTest, ChangesDeepDownReachTheViewsOfEveryListAbove) {
  VRefPtr<VTree> top = NewList();
  VRefPtr<VTree> sub = NewList();
  VTreeItem* holder = Append(top.Get(), "holder");
  ASSERT_TRUE(holder->SetSubList(sub.Get()));
  VTreeItem* leaf = Append(sub.Get(), "leaf");
  RecordingLink topView, subView;
  topView.SetList(top.Get());
  subView.SetList(sub.Get());
  topView.heard.clear();
  subView.heard.clear();
  leaf->SetText(VString("changed"));
  EXPECT_EQ(subView.heard, std::vector<std::string>{"2:5:changed:0"});
  EXPECT_EQ(topView.heard, std::vector<std::string>{"1:5:changed:0"});
}

TEST_F(TreeTest, ASubListCannotHoldItsOwnHolder) {
  VRefPtr<VTree> top = NewList();
  VRefPtr<VTree> sub = NewList();
  VRefPtr<VTree> deeper = NewList();
  VTreeItem* a = Append(top.Get(), "a");
  ASSERT_TRUE(a->SetSubList(sub.Get()));
  VTreeItem* b = Append(sub.Get(), "b");
  ASSERT_TRUE(b->SetSubList(deeper.Get()));
  // top holds a at depth 0; giving a the list top would make a loop.
  EXPECT_FALSE(a->SetSubList(top.Get()));
  EXPECT_EQ(a->GetSubList(), sub.Get());
  EXPECT_FALSE(b->SetSubList(top.Get()));
  EXPECT_TRUE(a->SetSubList(sub.Get()));  // the same list again changes nothing
  EXPECT_EQ(sub->CountParentItems(), 1);
  EXPECT_TRUE(top->ContainsItem(b, true));
  EXPECT_FALSE(top->ContainsItem(b, false));
}

TEST_F(TreeTest, ItemsThatKeepTheirChildrenElsewhereGetNoLocalList) {
  VRefPtr<VTree> list = NewList();
  VTreeItem* item = Append(list.Get(), "menu");
  item->SetLongProperty(VString("DistantChildrenID"), 5);
  EXPECT_EQ(item->RetainSubList(), nullptr);
  EXPECT_EQ(item->GetSubList(), nullptr);
  VRefPtr<VTree> sub = NewList();
  ASSERT_TRUE(item->SetSubList(sub.Get()));
  EXPECT_EQ(item->GetLongProperty(VString("DistantChildrenID"), -1), 0);
}

TEST_F(TreeTest, ANewItemHasTheDefaultFlags) {
  VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(new VTreeItem(nullptr));
  EXPECT_EQ(item->GetFlags() & 0xFF, 0x28);
  EXPECT_EQ(item->GetFlags() >> 8, 0x0C);
  EXPECT_TRUE(item->IsCollapsed());
  EXPECT_FALSE(item->IsEnterable());
}

TEST_F(TreeTest, SortingTellsEachSortedListOnce) {
  VRefPtr<VTree> empty = NewList();
  RecordingLink emptyView;
  emptyView.SetList(empty.Get());
  emptyView.heard.clear();
  empty->SortItems(true, nullptr, nullptr);
  EXPECT_TRUE(emptyView.heard.empty());

  VRefPtr<VTree> list = NewList();
  VRefPtr<VTree> sub = NewList();
  Append(list.Get(), "b");
  VTreeItem* upper = Append(list.Get(), "A");
  Append(list.Get(), "a");
  upper->SetSubList(sub.Get());
  Append(sub.Get(), "z");
  Append(sub.Get(), "y");
  RecordingLink view;
  view.SetList(list.Get());
  view.heard.clear();
  list->SortItems(true, nullptr, nullptr);
  const std::string texts = Texts(list.Get());
  EXPECT_TRUE(texts == "A,a,b" || texts == "a,A,b") << texts;
  EXPECT_EQ(Texts(sub.Get()), "y,z");
  // One from the sub-list (passed up), one for the list itself.
  EXPECT_EQ(view.heard.size(), 2u);
  list->SortItems(false, nullptr, nullptr);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "b");
}

TEST_F(TreeTest, ACopyIsNewAllTheWayDown) {
  VRefPtr<VTree> list = NewList();
  VRefPtr<VTree> sub = NewList();
  VTreeItem* a = Append(list.Get(), "a", 10);
  a->SetTextProperty(VString("Qz_tip"), VString("tip"));
  a->SetSubList(sub.Get());
  Append(sub.Get(), "a1", 11);
  VRefPtr<VTree> copy = VRefPtr<VTree>::Adopt(new VTree(*list));
  EXPECT_NE(copy->GetListRef(), list->GetListRef());
  VTreeItem* copied = copy->GetItemAt(1);
  EXPECT_EQ(copied->GetRef(), 10);
  VString tip;
  EXPECT_TRUE(copied->GetTip(tip));
  EXPECT_EQ(tip.ToUTF8(), "tip");
  ASSERT_NE(copied->GetSubList(), nullptr);
  EXPECT_NE(copied->GetSubList(), sub.Get());
  EXPECT_EQ(Texts(copied->GetSubList()), "a1");
  EXPECT_NE(copied->GetSubList()->GetListRef(), sub->GetListRef());
}

TEST_F(TreeTest, IconReferencesNameTheirKind) {
  struct Case {
    sLONG reference;
    bool icon;
    sLONG kind, number;
  } cases[] = {{0x20005, true, 2, 5}, {0x30001, false, 3, 1}, {-1, false, 0xFFFF, 0xFFFF},
               {0x10000, true, 1, 0},  {0, false, 0, 0},       {7, true, 0, 7}};
  for (const Case& c : cases) {
    sLONG kind = -9, number = -9;
    EXPECT_EQ(DecodeTreeIconReference(c.reference, &kind, &number), c.icon) << c.reference;
    EXPECT_EQ(kind, c.kind) << c.reference;
    EXPECT_EQ(number, c.number) << c.reference;
  }
}

TEST_F(TreeTest, ClearingDeepEmptiesSubListsButLeavesThemAttached) {
  VRefPtr<VTree> list = NewList();
  VRefPtr<VTree> sub = NewList();
  VRefPtr<VTreeItem> a(Append(list.Get(), "a"));
  a->SetSubList(sub.Get());
  Append(sub.Get(), "a1");
  list->RemoveAllItems(true, false, false, false, 0);
  EXPECT_EQ(list->GetItemCount(), 0);
  EXPECT_EQ(sub->GetItemCount(), 0);
  EXPECT_EQ(a->GetSubList(), sub.Get());
  EXPECT_EQ(a->GetParentTree(), nullptr);
}

TEST_F(TreeTest, LinkingToTheSameListSaysNothingAndMovingSaysSevenThenSix) {
  VRefPtr<VTree> first = NewList();
  VRefPtr<VTree> second = NewList();
  RecordingLink link;
  link.SetList(first.Get());
  link.heard.clear();
  link.SetList(first.Get());
  EXPECT_TRUE(link.heard.empty());
  link.SetList(second.Get());
  EXPECT_EQ(link.heard, (std::vector<std::string>{"1:7:-:1", "2:6:-:1"}));
  EXPECT_EQ(first->CountLinks(), 0);
  EXPECT_EQ(second->CountLinks(), 1);
}

TEST_F(TreeTest, PendingSelectionKeepsOnlyTheLastUnlessMultiple) {
  VRefPtr<VTree> list = NewList();
  list->AddPendingReference(4);
  list->AddPendingReference(7);
  EXPECT_EQ(list->CountPendingReferences(), 1);
  EXPECT_EQ(list->GetPendingReference(1), 7);
  list->SetMultipleSelection(true);
  list->ClearPendingSelection();
  list->AddPendingReference(4);
  list->AddPendingReference(7);
  list->AddPendingReference(4);
  EXPECT_EQ(list->CountPendingReferences(), 2);
  list->AddPendingPosition(0);
  list->AddPendingPosition(-2);
  EXPECT_EQ(list->CountPendingPositions(), 0);
}

TEST_F(TreeTest, WalksVisitInDisplayOrder) {
  VRefPtr<VTree> list = NewList();
  VRefPtr<VTree> sub = NewList();
  Append(list.Get(), "a", 1);
  VTreeItem* b = Append(list.Get(), "b", 2);
  Append(list.Get(), "c", 5);
  b->SetSubList(sub.Get());
  Append(sub.Get(), "b1", 3);
  Append(sub.Get(), "b2", 4);
  // b is collapsed by default: a visible walk skips b1 and b2.
  EXPECT_EQ(CountItems(list.Get(), true), 5);
  EXPECT_EQ(CountItems(list.Get(), false), 3);
  VRefPtr<VTreeItem> third = VRefPtr<VTreeItem>::Adopt(RetainItemAtPosition(list.Get(), 3, false));
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "b1");
  VRefPtr<VTreeItem> byRef = VRefPtr<VTreeItem>::Adopt(RetainItemByRef(list.Get(), 4));
  EXPECT_EQ(GetPositionOfItem(list.Get(), byRef.Get(), false), 4);
  EXPECT_EQ(GetPositionOfItem(list.Get(), byRef.Get(), true), 0);
  ExpandAncestors(list.Get(), byRef.Get());
  EXPECT_FALSE(b->IsCollapsed());
  EXPECT_EQ(GetPositionOfItem(list.Get(), byRef.Get(), true), 4);
}

TEST_F(TreeTest, OwnerKeysMatchExactlyOrByWildcard) {
  VRefPtr<VTree> list = NewList();
  int owner = 0;
  VTreeItem* a = Append(list.Get(), "a");
  VTreeItem* b = Append(list.Get(), "b");
  a->SetUserData(&owner);
  b->SetUserData(&owner);
  a->SetLongProperty(VString("X"), 3);
  b->SetLongProperty(VString("X"), -32744);
  VRefPtr<VTreeItem> any = VRefPtr<VTreeItem>::Adopt(FindTreeItemByOwnerAndKey(list.Get(), &owner, -32744, true));
  EXPECT_EQ(any.Get(), a);
  VRefPtr<VTreeItem> exact = VRefPtr<VTreeItem>::Adopt(FindTreeItemByOwnerAndKey(list.Get(), &owner, -32744, false));
  EXPECT_EQ(exact.Get(), b);
}

TEST_F(TreeTest, ChainsOfSubListsDeeperThanAnyStackAreToldClearedAndFreed) {
  // Built from the bottom up, so that building tells nobody: 50000 lists, each the sub-list of
  // the one item of the list above.
  constexpr int kLevels = 50000;
  auto chain = [&](VTreeItem** outLeaf) {
    VRefPtr<VTree> below = NewList();
    *outLeaf = Append(below.Get(), "leaf");
    for (int i = 0; i < kLevels; ++i) {
      VRefPtr<VTree> above = NewList();
      Append(above.Get(), "n")->SetSubList(below.Get());
      below = above;
    }
    return below;
  };
  VTreeItem* leaf = nullptr;
  VRefPtr<VTree> top = chain(&leaf);
  RecordingLink view;
  view.SetList(top.Get());
  view.heard.clear();
  // A change at the bottom reaches the view at the top.
  leaf->SetText(VString("changed"));
  EXPECT_EQ(view.heard.size(), 1u);
  // Emptied all the way down, then freed.
  top->RemoveAllItems(true, false, false, false, 1);
  EXPECT_EQ(top->GetItemCount(), 0);
  view.SetList(nullptr);
  top = nullptr;
  // Copied all the way down; then a chain that goes with its last reference.
  top = chain(&leaf);
  VRefPtr<VTree> copy = VRefPtr<VTree>::Adopt(new VTree(*top));
  sLONG depth = 0;
  const VTree* level = copy.Get();
  for (; level->GetItemCount() == 1 && level->GetItemAt(1)->GetSubList(); level = level->GetItemAt(1)->GetSubList())
    ++depth;
  EXPECT_EQ(depth, kLevels);
  EXPECT_EQ(Texts(level), "leaf");
  copy = nullptr;
  top = nullptr;
}

TEST_F(TreeTest, DeepChainsSortLevelAfterLevel) {
  // Every sorted list tells the views of every list above it, so the depth stays modest here.
  VRefPtr<VTree> top = NewList();
  VTree* level = top.Get();
  for (int i = 0; i < 1000; ++i) {
    Append(level, "b");
    VTreeItem* holder = Append(level, "a");
    VRefPtr<VTree> sub = NewList();
    holder->SetSubList(sub.Get());
    level = sub.Get();
  }
  top->SortItems(true, nullptr, nullptr);
  sLONG sorted = 0;
  for (const VTree* l = top.Get(); l->GetItemCount() == 2; l = l->GetItemAt(1)->GetSubList()) {
    if (Texts(l) == "a,b") ++sorted;
    if (!l->GetItemAt(1)->GetSubList()) break;
  }
  EXPECT_EQ(sorted, 1000);
}

// Integer attributes read through one routine: absent is 0 with false whatever out held, other
// kinds go through their own conversion and still answer true.
TEST(PropertyBagUtilities, LongFromBagOfEveryKind) {
  nexa::VValueBag bag;
  bag.SetLong(VString("long"), 7);
  bag.SetString(VString("text"), VString("42"));
  bag.SetString(VString("words"), VString("none"));
  bag.SetReal(VString("real"), 2.75);
  bag.SetBool(VString("bool"), true);
  struct Case {
    const char* key;
    bool found;
    sLONG value;
  };
  for (const Case& c : {Case{"long", true, 7}, Case{"text", true, 42}, Case{"words", true, 0}, Case{"real", true, 2},
                        Case{"bool", true, 1}, Case{"missing", false, 0}}) {
    sLONG out = -99;
    EXPECT_EQ(GetLongFromBag(bag, VString(c.key), out), c.found) << c.key;
    EXPECT_EQ(out, c.value) << c.key;
  }
  SetLongInBag(bag, VString("text"), 5);
  EXPECT_EQ(bag.GetAttributesCount(), 5);
  sLONG out = 0;
  EXPECT_TRUE(GetLongFromBag(bag, VString("text"), out));
  EXPECT_EQ(out, 5);
}

TEST_F(TreeTest, PropertiesOfAnItemMakeTheirBagOnFirstWriteOnly) {
  VRefPtr<VTree> list = NewList();
  VTreeItem* item = Append(list.Get(), "a");
  sLONG out = 12;
  EXPECT_FALSE(GetLongProperty(*item, VString("Qz_id"), out));
  EXPECT_EQ(out, 0);
  RemoveProperty(*item, VString("Qz_id"));
  EXPECT_EQ(item->GetProperties(), nullptr);
  EXPECT_EQ(GetDistantChildrenID(*item), 0);
  EXPECT_EQ(item->GetProperties(), nullptr);

  SetLongProperty(*item, VString("Qz_id"), 3);
  SetLongProperty(*item, VString("Qz_id"), 4);
  ASSERT_NE(item->GetProperties(), nullptr);
  EXPECT_EQ(item->GetProperties()->GetAttributesCount(), 1);
  EXPECT_TRUE(GetLongProperty(*item, VString("Qz_id"), out));
  EXPECT_EQ(out, 4);
  RemoveProperty(*item, VString("other"));
  EXPECT_EQ(item->GetProperties()->GetAttributesCount(), 1);
  RemoveProperty(*item, VString("Qz_id"));
  ASSERT_NE(item->GetProperties(), nullptr);  // the bag stays, empty
  EXPECT_TRUE(item->GetProperties()->IsEmpty());

  // A list's own properties are a holder as well.
  SetLongProperty(*list, VString("DistantID"), 9);
  EXPECT_EQ(list->GetDistantID(), 9);
}

TEST_F(TreeTest, DistantChildrenKeepTheItemFromMakingASubList) {
  VRefPtr<VTree> list = NewList();
  VTreeItem* item = Append(list.Get(), "menu");
  SetDistantChildrenID(*item, 17);
  EXPECT_EQ(GetDistantChildrenID(*item), 17);
  EXPECT_EQ(item->RetainSubList(), nullptr);
  // Giving the item a list of its own sets the id back to 0, which stays stored.
  VRefPtr<VTree> own = NewList();
  ASSERT_TRUE(item->SetSubList(own.Get()));
  EXPECT_EQ(GetDistantChildrenID(*item), 0);
  EXPECT_TRUE(item->GetProperties()->AttributeExists(DistantChildrenIDKey()));
  VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(item->RetainSubList());
  EXPECT_EQ(sub.Get(), own.Get());
}
