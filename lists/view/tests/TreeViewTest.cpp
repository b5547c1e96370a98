// The view of a hierarchical list: layout of rows, hits, selection by the mouse and the keys,
// the expanded state per view, pending selections, drawing, editing in place, menus from lists.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design/specs/VLayoutObjectFontSpec.h"
#include "lists/VTreeCommands.h"
#include "lists/view/VTreeView.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VPoint;
using nexa::VRefPtr;
using nexa::VString;

namespace {

class TreeViewTest : public ::testing::Test {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
  VRefPtr<VTree> fList = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  VTreeView fView{nullptr, nullptr, false, true};
  VTreeViewArea& fArea = fView.GetArea();

  void SetUp() override {
    fView.SetBounds(nexa::VRect(0, 0, 300, 400));
    fView.SetReady(true);
  }
  VTreeItem* Append(VTree* list, const std::string& text, sLONG ref = 0) {
    VTreeItem* item = list->AddNewItem(VString(text.c_str()), ref, 0, nullptr, 0);
    item->Release();
    return item;
  }
  // Ten items "r1".."r10" on rows 1 to 10, shown with rows of 20 pixels.
  void ShowTenRows() {
    for (int i = 1; i <= 10; ++i) Append(fList.Get(), "r" + std::to_string(i), i);
    fArea.SetList(fList.Get());
    fArea.SetRowHeight(20);
    fArea.UpdateLayout();
  }
  std::string SelectionOrder() {
    std::string out;
    for (sLONG i = 1; i <= fArea.CountSelectedItems(); ++i) {
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(fArea.RetainSelectedItemAt(i));
      out += (out.empty() ? "" : ",") + std::to_string(item->GetRef());
    }
    return out;
  }
  // A click in the middle of a row's text.
  void ClickRow(sLONG row, bool shift = false, sLONG clicks = 1) {
    fArea.DoMouseDown(VPoint(40, (row - 1) * 20 + 10), clicks, shift, false, false);
  }
};

}  // namespace

TEST_F(TreeViewTest, FlatListsHaveNoBoxUntilAnItemHasChildren) {
  Append(fList.Get(), "a");
  VTreeItem* b = Append(fList.Get(), "b");
  fArea.SetList(fList.Get());
  fArea.UpdateLayout();
  EXPECT_TRUE(fArea.IsFlat());
  EXPECT_EQ(fArea.GetIndent(), 3);
  EXPECT_EQ(fArea.GetBoxWidth(), 0);
  EXPECT_EQ(fArea.GetBoxHeight(), 0);
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), "b1");
  b->SetSubList(sub.Get());
  fArea.UpdateLayout();
  EXPECT_FALSE(fArea.IsFlat());
  EXPECT_EQ(fArea.GetIndent(), 15);
  EXPECT_EQ(fArea.GetBoxWidth(), 16);
  EXPECT_EQ(fArea.GetBoxHeight(), 16);
}

TEST_F(TreeViewTest, RowsAreTheFontsLineHeightRoundedUpPlusFive) {
  Append(fList.Get(), "a");
  fArea.SetList(fList.Get());
  fArea.SetFont(0, 0, 13);
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(50, 50));
  auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
  fArea.ComputeRowHeight(context.Get());
  auto font = VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(GetLegacyFontName(0), 0, 13));
  nexa::VFontMetrics metrics(font.Get(), context.Get());
  EXPECT_EQ(fArea.GetRowHeight(), sLONG(std::ceil(metrics.GetLineHeight())) + 5);
  // The list's minimum raises it.
  fList->SetLineHeight(40);
  EXPECT_EQ(fArea.GetRowHeight(), 40);
}

TEST_F(TreeViewTest, APointOnTheBorderBelongsToTheUpperRow) {
  ShowTenRows();
  struct Case {
    GReal y;
    sLONG row;
  } cases[] = {{0, 1}, {20, 1}, {59, 3}, {60, 3}, {60.5, 4}, {61, 4}, {200, 10}, {201, 0}, {-1, 0}};
  for (const Case& c : cases) {
    sLONG row = -1, level = -1;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(fArea.RetainItemAtY(c.y, &row, &level));
    EXPECT_EQ(row, c.row) << "y " << c.y;
    EXPECT_EQ(item ? item->GetRef() : 0, c.row) << "y " << c.y;
  }
  // A click exactly on the border between rows 3 and 4 chooses row 3.
  fArea.DoMouseDown(VPoint(40, 60), 1, false, false, false);
  EXPECT_EQ(SelectionOrder(), "3");
}

TEST_F(TreeViewTest, ShiftClickSelectsFromTheClickedRowBackToTheAnchor) {
  ShowTenRows();
  fArea.GetSelection().SetMultiple(true);
  ClickRow(2);
  ClickRow(5, true);
  EXPECT_EQ(SelectionOrder(), "5,4,3,2");
  VRefPtr<VTreeItem> current = VRefPtr<VTreeItem>::Adopt(fArea.RetainLastSelectedItem());
  EXPECT_EQ(current->GetRef(), 2);
  ClickRow(7, true);
  EXPECT_EQ(SelectionOrder(), "7,6,5,4,3,2");
  // In single mode only the anchor stays.
  fArea.GetSelection().SetMultiple(false);
  ClickRow(2);
  ClickRow(6, true);
  EXPECT_EQ(SelectionOrder(), "2");
}

TEST_F(TreeViewTest, TheSelectionIsWalkedInTheOrderItWasMade) {
  ShowTenRows();
  fArea.GetSelection().SetMultiple(true);
  ClickRow(2);
  ClickRow(4, true);
  VTreeViewSelectionIterator walk(&fArea.GetSelection());
  std::string refs;
  for (VTreeItem* item = walk.First(); walk.IsValid(); item = walk.Next()) refs += std::to_string(item->GetRef());
  EXPECT_EQ(refs, "432");
  EXPECT_EQ(walk.GoTo(4), nullptr);
  VTreeViewSelectionIterator none(nullptr, VString("nothing"), false);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.Current(), nullptr);
}

TEST_F(TreeViewTest, ExpandingInOneViewLeavesOtherViewsAndTheItemAlone) {
  VTreeItem* a = Append(fList.Get(), "a", 1);
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), "a1", 2);
  a->SetSubList(sub.Get());
  VTreeView second(nullptr, nullptr, false, true);
  fArea.SetList(fList.Get());
  second.GetArea().SetList(fList.Get());
  fArea.SetRowHeight(20);
  fArea.UpdateLayout();
  // A click on the box of row 1 expands it here only.
  fArea.DoMouseDown(VPoint(8, 10), 1, false, false, false);
  EXPECT_FALSE(fArea.IsItemCollapsed(a));
  EXPECT_TRUE(second.GetArea().IsItemCollapsed(a));
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_EQ(fArea.CountRows(false), 2);
  EXPECT_EQ(second.GetArea().CountRows(false), 1);
  fArea.SetItemCollapsed(a, true);
  EXPECT_EQ(fArea.GetStates().CountEntries(), 0u);
}

TEST_F(TreeViewTest, APendingSelectionInSingleModeKeepsTheLastItem) {
  ShowTenRows();
  fArea.ClearSelection();
  fList->SetMultipleSelection(true);
  fList->AddPendingReference(5);
  fList->AddPendingReference(7);
  fArea.ApplyPendingSelection(fList.Get());
  // Applied under the mode the view had; the record then turns multiple selection on.
  EXPECT_EQ(SelectionOrder(), "7");
  EXPECT_TRUE(fArea.GetSelection().IsMultiple());
  fList->AddPendingReference(3);
  fArea.ApplyPendingSelection(fList.Get());
  EXPECT_EQ(SelectionOrder(), "7,3");
  EXPECT_FALSE(fList->HasPendingReferences());
}

TEST_F(TreeViewTest, RemovedItemsLeaveTheSelectionAndDetachingClearsIt) {
  ShowTenRows();
  fArea.GetSelection().SetMultiple(true);
  ClickRow(4);
  ClickRow(6, true);
  fList->RemoveItemAt(5, true);
  EXPECT_EQ(SelectionOrder(), "6,4");
  fArea.SetList(nullptr);
  EXPECT_EQ(fArea.CountSelectedItems(), 0);
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndToggleTheCurrentItem) {
  VTreeItem* a = Append(fList.Get(), "apple", 1);
  Append(fList.Get(), "banana", 2);
  Append(fList.Get(), "cherry", 3);
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), "apricot", 4);
  a->SetSubList(sub.Get());
  fArea.SetList(fList.Get());
  fArea.SetRowHeight(20);
  ClickRow(1);
  fArea.DoKeyDown(kTreeKeyRight, 0, false);  // expands apple
  EXPECT_FALSE(fArea.IsItemCollapsed(a));
  fArea.DoKeyDown(kTreeKeyDown, 0, false);
  EXPECT_EQ(SelectionOrder(), "4");
  fArea.DoKeyDown(kTreeKeyEnd, 0, false);
  EXPECT_EQ(SelectionOrder(), "3");
  fArea.DoKeyDown(0, u'b', false);  // typing finds the next item starting with it
  EXPECT_EQ(SelectionOrder(), "2");
  fArea.DoKeyDown(kTreeKeyLeft, 0, false);  // banana has no children: nothing
  EXPECT_EQ(fArea.CountRows(false), 4);
}

TEST_F(TreeViewTest, PageDownSelectsTheBottomOfTheNextPage) {
  ShowTenRows();
  fView.SetBounds(nexa::VRect(0, 0, 300, 100));  // five rows a page
  ClickRow(1);
  fArea.DoKeyDown(kTreeKeyPageDown, 0, false);
  EXPECT_EQ(fArea.GetVirtualY(), 100);
  EXPECT_EQ(SelectionOrder(), "10");
  // On the last page the view cannot go further: the bottom of the band stays.
  fArea.DoKeyDown(kTreeKeyPageDown, 0, false);
  EXPECT_EQ(SelectionOrder(), "10");
  fArea.DoKeyDown(kTreeKeyPageUp, 0, false);
  EXPECT_EQ(fArea.GetVirtualY(), 0);
  EXPECT_EQ(SelectionOrder(), "1");
}

TEST_F(TreeViewTest, EditingInPlaceCommitsOrDropsTheText) {
  ShowTenRows();
  VTreeItem* third = fList->GetItemAt(3);
  fArea.BeginEditing(third);
  EXPECT_TRUE(fArea.IsEditing());
  for (char c : std::string("Lyon")) fArea.DoKeyDown(0, nexa::UniChar(c), false);  // replaces the whole text
  fArea.DoKeyDown(kTreeKeyBackspace, 0, false);
  fArea.DoKeyDown(kTreeKeyReturn, 0, false);
  EXPECT_FALSE(fArea.IsEditing());
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "Lyo");
  fArea.BeginEditing(third);
  fArea.DoKeyDown(0, u'x', false);
  fArea.DoKeyDown(27, 0, false);
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "Lyo");
  VRefPtr<VTreeItem> edited = VRefPtr<VTreeItem>::Adopt(fList->RetainEditedItem());
  EXPECT_FALSE(edited);
  // Enter (the keypad's, 43) commits as Return does.
  fArea.BeginEditing(third);
  fArea.DoKeyDown(0, u'y', false);
  fArea.DoKeyDown(kTreeKeyEnter, 0, false);
  EXPECT_FALSE(fArea.IsEditing());
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "y");
}

TEST_F(TreeViewTest, EditCommandsWorkOnTheTextBeingEditedElseOnTheItems) {
  // The events the rows raise, heard as the owner of a view that no list object carries.
  struct Events : ITreeViewOwner {
    std::vector<sLONG> codes;
    void TreeViewNotified(sLONG code) override { codes.push_back(code); }
    void TreeViewDragStarted(const VFormMouseEvent&) override {}
  } events;
  fView.SetOwner(&events);
  ShowTenRows();
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  ASSERT_NE(scrap, nullptr);
  scrap->PutText(VString("kept"));
  uint8_t states[41] = {};
  // Not editing: cut and paste do nothing, clear is the delete action even with no selection.
  EXPECT_FALSE(fArea.Cut());
  EXPECT_FALSE(fArea.Paste());
  EXPECT_FALSE(fArea.CanPaste());
  EXPECT_TRUE(fArea.Clear());
  EXPECT_EQ(events.codes, (std::vector<sLONG>{58}));
  fArea.GetEditCommandStatus(states);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
  // Editing r3: its whole text selected, cut to the pasteboard, pasted back twice.
  VTreeItem* third = fList->GetItemAt(3);
  fArea.BeginEditing(third);
  events.codes.clear();
  fArea.GetEditCommandStatus(states);
  EXPECT_EQ(std::vector<int>(states + 1, states + 8), (std::vector<int>{0, 0, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(fArea.Cut());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "");
  VString cut;
  ASSERT_TRUE(scrap->GetText(cut));
  EXPECT_EQ(cut.ToUTF8(), "r3");
  EXPECT_TRUE(fArea.Paste());
  EXPECT_TRUE(fArea.Paste());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "r3r3");
  // One step back and forth.
  EXPECT_TRUE(fArea.Undo());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "r3");
  EXPECT_TRUE(fArea.Redo());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "r3r3");
  EXPECT_FALSE(fArea.Redo());
  // Select all, then typing replaces the whole text; clear empties it.
  EXPECT_TRUE(fArea.SelectAll());
  EXPECT_EQ(fArea.CountSelectedItems(), 0) << "select all is the editor's, not the rows'";
  fArea.DoKeyDown(0, u'x', false);
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "x");
  EXPECT_TRUE(fArea.Clear());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "");
  EXPECT_EQ(events.codes, (std::vector<sLONG>(7, 45))) << "every change of the text is event 45";
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "r3") << "nothing reaches the item before the commit";
  fArea.DoKeyDown(27, 0, false);
  EXPECT_EQ(third->GetTextRef().ToUTF8(), "r3");
  scrap->Clear();
  fView.SetOwner(nullptr);
}

TEST_F(TreeViewTest, ASlowSecondClickEditsAtIdleTimeUnlessADoubleClickFollows) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install(&clock);
  ShowTenRows();
  fList->SetEditableByUser(true);
  for (sLONG i = 1; i <= 10; ++i) fList->GetItemAt(i)->SetEnterable(true);
  const nexa::uLONG interval = nexa::uLONG(nexa::VEventMgr::GetDoubleClickTime());
  ClickRow(3);
  clock.AdvanceMilliseconds(interval);
  ClickRow(3);
  EXPECT_TRUE(fArea.IsEditScheduled());
  EXPECT_FALSE(fArea.IsEditing()) << "a double-click may still follow";
  clock.AdvanceMilliseconds(interval - 1);
  fArea.Idle();
  EXPECT_FALSE(fArea.IsEditing());
  clock.AdvanceMilliseconds(1);
  fArea.Idle();
  EXPECT_TRUE(fArea.IsEditing());
  EXPECT_FALSE(fArea.IsEditScheduled());
  fArea.DoKeyDown(27, 0, false);
  // The second click of a double-click cancels the edit the first one asked for.
  clock.AdvanceMilliseconds(interval);
  ClickRow(3);
  EXPECT_TRUE(fArea.IsEditScheduled());
  ClickRow(3, false, 2);
  EXPECT_FALSE(fArea.IsEditScheduled());
  clock.AdvanceMilliseconds(interval);
  fArea.Idle();
  EXPECT_FALSE(fArea.IsEditing());
  // Quick clicks, an item the list does not let users edit, or a list not editable: no edit.
  ClickRow(3);
  ClickRow(3);
  EXPECT_FALSE(fArea.IsEditScheduled()) << "not a slow second click";
  fList->GetItemAt(3)->SetEnterable(false);
  clock.AdvanceMilliseconds(interval);
  ClickRow(3);
  EXPECT_FALSE(fArea.IsEditScheduled());
  fList->GetItemAt(3)->SetEnterable(true);
  fList->SetEditableByUser(false);
  clock.AdvanceMilliseconds(interval);
  ClickRow(3);
  EXPECT_FALSE(fArea.IsEditScheduled());
}

TEST_F(TreeViewTest, AKeyTypedAfterASlowClickGoesToItsEditBeforeAnyIdleTurn) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install(&clock);
  ShowTenRows();
  fList->SetEditableByUser(true);
  fList->GetItemAt(3)->SetEnterable(true);
  const nexa::uLONG interval = nexa::uLONG(nexa::VEventMgr::GetDoubleClickTime());
  ClickRow(3);
  clock.AdvanceMilliseconds(interval);
  ClickRow(3);
  // Too soon: the key is the list's (a double-click may still come), the edit stays asked for.
  fArea.DoKeyDown(0, u'L', false);
  EXPECT_FALSE(fArea.IsEditing());
  EXPECT_TRUE(fArea.IsEditScheduled());
  clock.AdvanceMilliseconds(interval);
  // A busy process had no idle turn: the key opens the edit and goes into it.
  fArea.DoKeyDown(0, u'L', false);
  ASSERT_TRUE(fArea.IsEditing());
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "L");
  fArea.DoKeyDown(0, u'y', false);
  EXPECT_EQ(fArea.GetEditText().ToUTF8(), "Ly");
  fArea.DoKeyDown(27, 0, false);
}

TEST_F(TreeViewTest, RowsDrawTheirTextAndTheSelection) {
  ShowTenRows();
  ClickRow(2);
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(300, 400));
  surface->Clear(nexa::VColor(255, 0, 0));
  {
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    fView.Draw(context.Get(), false);
    context->Flush();
  }
  const sLONG h = fArea.GetRowHeight();
  // Background white, the selected row in grey (the view has no focus), its text dark.
  EXPECT_PIXEL(*surface, 250, 5, nexa::VColor(255, 255, 255));
  EXPECT_PIXEL(*surface, 250, h + h / 2, nexa::VColor(212, 212, 212));
  sLONG dark = 0;
  for (sLONG x = 2; x < 40; ++x)
    for (sLONG y = 2; y < h - 2; ++y)
      if (surface->GetPixelColor(x, y).GetRed() < 100) ++dark;
  EXPECT_GT(dark, 5) << "the first row's text";
  // Only the visible rows were laid out.
  EXPECT_LE(fArea.GetGeometryCache().size(), size_t(400 / h + 2));
}


namespace {

// Box pictures asked for, as kind:number; each drawn as a square of one colour (red for odd
// numbers, green for even ones).
std::vector<std::string> gBoxPicturesAsked;

nexa::VPicture* SquarePicture(VQzDatabase*, sLONG kind, sLONG number) {
  gBoxPicturesAsked.push_back(std::to_string(kind) + ":" + std::to_string(number));
  const std::string svg = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)") +
                          R"(<rect width="16" height="16" fill=")" + (number % 2 ? "#ff0000" : "#00ff00") +
                          R"("/></svg>)";
  auto* picture = new nexa::VPicture;
  picture->FromData(svg.data(), svg.size());
  return picture;
}

}  // namespace

TEST_F(TreeViewTest, TheListsOwnBoxPicturesReplaceTheLooksBoxes) {
  const TreeIconMaker previous = SetTreeIconMaker(&SquarePicture);
  ShowTenRows();
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), "child");
  fList->GetItemAt(1)->SetSubList(sub.Get());
  auto sub2 = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub2.Get(), "child");
  fList->GetItemAt(2)->SetSubList(sub2.Get());
  fArea.SetItemCollapsed(fList->GetItemAt(2), false);
  fArea.UpdateLayout();
  auto draw = [&]() {
    gBoxPicturesAsked.clear();
    auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(300, 400));
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    fArea.MarkGeometryStale();
    fView.Draw(context.Get(), false);
    context->Flush();
    return surface;
  };
  struct Case {
    sLONG appearance, icon;
    bool themed;
    std::vector<std::string> asked;  // row 1 collapsed, row 2 expanded
  } cases[] = {
      {0, 0, true, {}},
      {2, 0, true, {}},
      {1, 0, false, {"0:140", "0:141"}},
      {0, 300, false, {"0:300", "0:301"}},
      {1, 0x20010, false, {"2:16", "2:17"}},  // a custom pair wins over the appearance
      {0, 0x10007, false, {"1:7", "1:8"}},
  };
  for (const Case& c : cases) {
    fList->SetAppearance(c.appearance);
    fList->SetIcon(c.icon);
    EXPECT_EQ(fArea.UsesThemedBoxes(), c.themed) << c.appearance << " " << c.icon;
    auto surface = draw();
    EXPECT_EQ(gBoxPicturesAsked, c.asked) << c.appearance << " " << c.icon;
    if (c.themed) continue;
    const sLONG h = fArea.GetRowHeight();
    const nexa::VRect box1 = [&] {
      VTreeViewRowGeometry row;
      fArea.LayoutRow(fList->GetItemAt(1), 0, 1, row);
      return row.boxRect;
    }();
    // The pictures fill the boxes: the collapsed one (odd) red on row 1, the expanded one green
    // on row 2.
    const sLONG x = sLONG(box1.GetLeft() + box1.GetWidth() / 2);
    const nexa::VColor collapsed = c.asked[0].back() % 2 ? nexa::VColor(255, 0, 0) : nexa::VColor(0, 255, 0);
    const nexa::VColor expanded = c.asked[1].back() % 2 ? nexa::VColor(255, 0, 0) : nexa::VColor(0, 255, 0);
    EXPECT_PIXEL(*surface, x, h / 2, collapsed);
    EXPECT_PIXEL(*surface, x, h + h / 2, expanded);
  }
  SetTreeIconMaker(previous);
}

TEST_F(TreeViewTest, TheHorizontalBarScrollsAsFarAsTheWidestTextOfAnyItem) {
  ShowTenRows();
  // The widest text sits in a collapsed sub-list: it counts all the same.
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), std::string(80, 'W'));
  fList->GetItemAt(3)->SetSubList(sub.Get());
  fArea.UpdateLayout();
  EXPECT_FALSE(fView.HasHorizontalBar()) << "none asked";
  EXPECT_EQ(fView.GetContentBounds().GetHeight(), 400);
  fView.SetHorizontalBarMode(2);
  ASSERT_TRUE(fView.HasHorizontalBar());
  const GReal wide = fArea.GetVirtualWidth();
  EXPECT_GT(wide, 300);
  EXPECT_EQ(fView.GetContentBounds().GetHeight(), 400 - 15);
  fArea.SetVirtualPosition(5000, 0);
  EXPECT_EQ(fArea.GetVirtualX(), wide - fView.GetContentBounds().GetWidth()) << "no further than the text";
  fView.Scroll(1, -1, 0);
  EXPECT_EQ(fArea.GetVirtualX(), wide - fView.GetContentBounds().GetWidth() - 16);
  // Shown when needed only: a short list has none; shown always, even then.
  sub->RemoveAllItems(false, false, false, false, 0);
  fArea.UpdateLayout();
  EXPECT_FALSE(fView.HasHorizontalBar());
  EXPECT_EQ(fArea.GetVirtualWidth(), 300);
  fView.SetHorizontalBarMode(1);
  EXPECT_TRUE(fView.HasHorizontalBar());
}

TEST_F(TreeViewTest, TooltipsAreTheItemsTipOrItsTextWhenTheRowCutsIt) {
  Append(fList.Get(), "short");
  Append(fList.Get(), std::string(60, 'x') + " the end");
  Append(fList.Get(), "tipped")->SetTextProperty(VString("Qz_tip"), VString("A tip of its own"));
  fView.SetBounds(nexa::VRect(0, 0, 120, 200));
  fArea.SetList(fList.Get());
  fArea.SetRowHeight(20);
  fArea.UpdateLayout();
  auto surface = VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(120, 200));
  {
    auto context = VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    fView.Draw(context.Get(), false);
  }
  ASSERT_TRUE(fArea.IsGeometryValid());
  const sLONG h = fArea.GetRowHeight();  // measured from the font as the view drew
  ASSERT_GE(h, 12);
  ASSERT_LE(h, 30);
  struct Case {
    sLONG row;
    bool shown;
    const char* text;
  } cases[] = {{1, false, ""}, {2, true, nullptr}, {3, true, "A tip of its own"}};
  for (const Case& c : cases) {
    nexa::VRect rect;
    VString text;
    const bool shown = fArea.GetTooltip(VPoint(10, (c.row - 1) * h + h / 2), rect, text);
    EXPECT_EQ(shown, c.shown) << "row " << c.row;
    if (!shown) {
      EXPECT_EQ(fArea.GetTooltipItem(), nullptr);
      continue;
    }
    EXPECT_EQ(text.ToUTF8(), c.text ? c.text : fList->GetItemAt(2)->GetTextRef().ToUTF8());
    EXPECT_EQ(fArea.GetTooltipItem(), fList->GetItemAt(c.row));
    EXPECT_EQ(rect.GetTop(), (c.row - 1) * h);
  }
  // Hover follows the mouse over the rows and their parts.
  fArea.DoMouseMoved(VPoint(10, h + h / 2));
  EXPECT_EQ(fArea.GetHoveredItem(), fList->GetItemAt(2));
  EXPECT_EQ(fArea.GetHoveredPart(), kTreeHitText);
  fArea.DoMouseMoved(VPoint(10, 190));
  EXPECT_EQ(fArea.GetHoveredItem(), nullptr);
  fArea.DoMouseMoved(VPoint(10, h / 2));
  EXPECT_EQ(fArea.GetHoveredItem(), fList->GetItemAt(1));
  fArea.ClearHover();
  EXPECT_EQ(fArea.GetHoveredItem(), nullptr);
}

TEST_F(TreeViewTest, ADragOverTheRowsGivesTheDropRow) {
  ShowTenRows();
  EXPECT_EQ(fArea.GetDropRow(), -1);
  fArea.TrackDragOver(VPoint(40, 45), true);
  EXPECT_EQ(fArea.GetDropRow(), 3);
  EXPECT_EQ(fArea.GetDragOverItem(), fList->GetItemAt(3));
  fArea.TrackDragOver(VPoint(40, 45), false);
  EXPECT_EQ(fArea.GetDropRow(), -1) << "outside the view";
  fArea.TrackDragOver(VPoint(40, 390), true);
  EXPECT_EQ(fArea.GetDropRow(), -1) << "below the last row";
  fArea.TrackDragOver(VPoint(40, 130), true);
  fArea.ReceiveDrag();
  EXPECT_EQ(fArea.GetDragOverItem(), nullptr);
  EXPECT_EQ(fArea.GetDropRow(), 7) << "the drop target keeps the row";
  fArea.EndDrag();
  EXPECT_EQ(fArea.GetDropRow(), -1);
  // The dragged row travels with the drag.
  auto scrap = VRefPtr<nexa::VScrap>::Adopt(new nexa::VScrap());
  EXPECT_EQ(GetTreeDragRow(scrap.Get()), -1);
  PutTreeDragRow(scrap.Get(), 12);
  EXPECT_EQ(GetTreeDragRow(scrap.Get()), 12);
  EXPECT_EQ(GetTreeDragRow(nullptr), -1);
}

TEST_F(TreeViewTest, TypedKeysMakeOnePrefixUntilTheyComeTooLateAndTheSearchWraps) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install(&clock);
  const char* texts[] = {"alpha", "beta", "abc", "gamma", "abd"};
  for (sLONG i = 0; i < 5; ++i) Append(fList.Get(), texts[i], i + 1);
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  Append(sub.Get(), "bz", 21);
  fList->GetItemAt(4)->SetSubList(sub.Get());  // gamma, collapsed: bz is not searched
  fArea.SetList(fList.Get());
  fArea.SetRowHeight(20);
  fArea.UpdateLayout();
  ClickRow(4);
  fArea.DoKeyDown(kTreeKeyUp, 0, false);  // gamma's neighbour, then a key that is no prefix
  fArea.DoKeyDown(kTreeKeyDown, 0, false);
  struct Step {
    char key;
    nexa::uLONG wait;  // ticks before the key
    const char* selected;
  } steps[] = {
      {'a', 0, "5"},   // after gamma: abd
      {'b', 5, "5"},   // "ab": abd still fits
      {'c', 5, "3"},   // "abc": wraps to the top
      {'b', 31, "2"},  // too late: "b" alone, wraps to beta
      {'z', 1, "2"},   // "bz" is only inside collapsed gamma: nothing found, selection kept
  };
  for (const Step& s : steps) {
    clock.AdvanceTicks(s.wait);
    fArea.DoKeyDown(0, nexa::UniChar(s.key), false);
    EXPECT_EQ(SelectionOrder(), s.selected) << "after " << s.key;
  }
  // Expanded in this view, gamma's sub-list is searched in display order.
  fArea.SetItemCollapsed(fList->GetItemAt(4), false);
  fArea.UpdateLayout();
  clock.AdvanceTicks(60);
  fArea.DoKeyDown(0, u'b', false);
  clock.AdvanceTicks(1);
  fArea.DoKeyDown(0, u'z', false);
  EXPECT_EQ(SelectionOrder(), "21");
}
