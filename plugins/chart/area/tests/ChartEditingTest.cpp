#include <gtest/gtest.h>

#include "plugins/chart/area/ChartEditing.h"
#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/ObjectDrawing.h"

using namespace qzchart;

namespace {

int gBeeps = 0;
void CountBeep() { ++gBeeps; }

// A document of rectangles 20 points wide, one beside the other, the given ones selected.
std::unique_ptr<ChartDocument> Shapes(int count, std::vector<int> selected) {
  auto d = ChartDocument::New();
  const auto e = d->Extent();
  for (int i = 0; i < count; ++i) {
    auto o = NewChartObject(kRectangle);
    o->SetId(d->NextObjectId());
    o->SetBounds({e[0] - 10240, e[1] + i * 30720, e[0] - 30720, e[1] + i * 30720 + 20480});
    if (std::find(selected.begin(), selected.end(), i) != selected.end()) SetSelected(*o, true);
    d->objects.push_back(std::move(o));
  }
  return d;
}

std::vector<int32_t> Ids(const ChartDocument& d) {
  std::vector<int32_t> ids;
  for (const auto& o : d.objects) ids.push_back(o->Id());
  return ids;
}

}  // namespace

TEST(ChartEditing, UndoOfClearRestoresAndASecondUndoClearsAgain) {
  auto d = Shapes(3, {1});
  EditState e;
  ASSERT_EQ(ClearSelection(e, *d), 0);
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(e.lastAction, kActionObjectsDeleted);
  ASSERT_TRUE(Undo(e, *d));
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(SelectedObjects(*d).size(), 1u);  // the selection comes back with the objects
  ASSERT_TRUE(Undo(e, *d));
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{1, 3}));
  EditState none;
  EXPECT_FALSE(Undo(none, *d));
}

TEST(ChartEditing, UngroupingTwoLevelsDissolvesTheTopOnly) {
  auto d = Shapes(3, {0, 1});
  EditState e;
  ASSERT_EQ(GroupSelection(e, *d), 0);  // (1 2) 3
  SetSelected(*d->objects[1], true);
  ASSERT_EQ(GroupSelection(e, *d), 0);  // ((1 2) 3)
  ASSERT_EQ(d->objects.size(), 1u);
  ASSERT_EQ(UngroupSelection(e, *d), 0);
  ASSERT_EQ(d->objects.size(), 2u);
  EXPECT_EQ(d->objects[0]->Kind(), kGroup);
  EXPECT_EQ(d->objects[0]->members.size(), 2u);
  Undo(e, *d);
  EXPECT_EQ(d->objects.size(), 1u);
}

TEST(ChartEditing, GroupingNeedsTwoObjects) {
  auto d = Shapes(2, {0});
  EditState e;
  EXPECT_NE(GroupSelection(e, *d), 0);
  EXPECT_EQ(d->objects.size(), 2u);
  EXPECT_EQ(e.undoKind, kUndoNone);
}

TEST(ChartEditing, AnAttributeChangeUndoneTwiceIsBack) {
  auto d = Shapes(2, {0, 1});
  EditState e;
  EXPECT_EQ(ChangeSelection(e, *d, kUndoAttributes, [](ObjectList& l) { return ApplyCornerRadius(4096, l); }),
            kChangedCorner);
  EXPECT_EQ(e.undoKind, kUndoAttributes);
  Undo(e, *d);
  EXPECT_EQ(I32(*d->objects[0], field::kCorner), 0);
  Undo(e, *d);
  EXPECT_EQ(I32(*d->objects[0], field::kCorner), 4096);
  EXPECT_EQ(I32(*d->objects[1], field::kCorner), 4096);
}

TEST(ChartEditing, StackingThatChangesNothingKeepsTheLastUndo) {
  auto d = Shapes(3, {2});
  EditState e;
  ChangeSelection(e, *d, kUndoAttributes, [](ObjectList& l) { return ApplyCornerRadius(1, l); });
  EXPECT_EQ(BringForward(e, *d, true), 0);
  EXPECT_EQ(BringToFront(e, *d, true), 0);
  EXPECT_EQ(e.undoKind, kUndoAttributes);
  ASSERT_EQ(BringToFront(e, *d, false), 0);
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{3, 1, 2}));
  ASSERT_EQ(BringForward(e, *d, true), 0);
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{1, 3, 2}));
  Undo(e, *d);
  EXPECT_EQ(Ids(*d), (std::vector<int32_t>{3, 1, 2}));
}

TEST(ChartEditing, ASecondDuplicateKeepsTheFirstsOffset) {
  auto d = Shapes(1, {0});
  EditState e;
  ASSERT_EQ(DuplicateSelection(e, *d, CountBeep), 0);
  ASSERT_EQ(MoveSelection(e, *d, 5120, 0), 0);  // the copy moved by hand
  const DocRect first = d->objects[0]->Bounds(), copy = d->objects[1]->Bounds();
  ASSERT_EQ(DuplicateSelection(e, *d, CountBeep), 0);
  const DocRect second = d->objects[2]->Bounds();
  EXPECT_EQ(second[1] - copy[1], copy[1] - first[1]);
  EXPECT_EQ(second[0] - copy[0], copy[0] - first[0]);
  EXPECT_EQ(d->objects[2]->Id(), 3);
  EXPECT_EQ(SelectedObjects(*d).size(), 1u);
}

TEST(ChartEditing, ADuplicateThatWouldLeaveTheExtentLiesOverItsSource) {
  auto d = ChartDocument::New();
  const auto e0 = d->Extent();
  auto o = NewChartObject(kRectangle);
  o->SetId(d->NextObjectId());
  o->SetBounds({e0[2] + 1024, e0[3] - 1024, e0[2], e0[3]});  // the extent's bottom-right corner
  SetSelected(*o, true);
  d->objects.push_back(std::move(o));
  EditState e;
  gBeeps = 0;
  ASSERT_EQ(DuplicateSelection(e, *d, CountBeep), 0);
  EXPECT_EQ(gBeeps, 1);
  EXPECT_EQ(d->objects[1]->Bounds(), d->objects[0]->Bounds());
}

TEST(ChartEditing, SelectingByARectangle) {
  auto d = Shapes(3, {});
  const ChartView view = DocumentView(*d);
  DrawState s;
  s.view = view;
  const vuzorere::QDRect first = ObjectPixelRect(s, *d->objects[0]), second = ObjectPixelRect(s, *d->objects[1]);
  // Touching nothing, others kept: nothing changes.
  EXPECT_FALSE(SelectInRect(view, *d, 1, false, 1, vuzorere::QDRect{300, 300, 310, 310}));
  // Enclosing the first, meeting the second.
  const vuzorere::QDRect r{int16_t(first.top - 2), int16_t(first.left - 2), int16_t(first.bottom + 2), int16_t(second.left + 3)};
  EXPECT_TRUE(SelectInRect(view, *d, 0, true, 1, r));
  EXPECT_EQ(SelectedObjects(*d).size(), 1u);
  EXPECT_TRUE(SelectInRect(view, *d, 1, false, 2, r));  // toggled: the first off, the second on
  ASSERT_EQ(SelectedObjects(*d).size(), 1u);
  EXPECT_EQ(SelectedObjects(*d)[0]->Id(), 2);
}
