#include <gtest/gtest.h>

#include <tuple>

#include "plugins/chart/area/ChartEditing.h"
#include "plugins/chart/area/ObjectAttributes.h"
#include "plugins/chart/area/ObjectDrawing.h"
#include "plugins/chart/document/ChartBytes.h"
#include "plugins/chart/document/ChartFile.h"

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

TEST(ChartEditing, PastesGoToTheSelectionTheLastClickOrTheContentsCentre) {
  auto d = Shapes(2, {1});
  const DocRect content{100000, -50000, -100000, 50000};
  const DocPoint selectionCentre = CentreOf(ObjectBoundingBox(*d->objects[1]));
  struct Case {
    bool selected;
    DocPoint click, expected;
  };
  const Case cases[] = {
      {true, {0, 0}, selectionCentre},                      // the selection wins over a click
      {false, {2048, -4096}, {2048, -4096}},                // a click in the content
      {false, {200000, 0}, {0, 0}},                         // a click above it: the centre
      {false, {kNoPoint, kNoPoint}, {0, 0}},                // no click yet
  };
  for (const Case& c : cases) {
    SetSelected(*d->objects[1], c.selected);
    EXPECT_EQ(PastePoint(*d, c.click, content), c.expected) << c.click[0] << ", " << c.click[1];
  }
}

// Nobody has clicked an area just made or opened: whatever its record held, a paste goes to
// the content's centre (a content holding the origin and junk, centred elsewhere).
TEST(ChartEditing, APasteBeforeAnyClickGoesToTheContentsCentre) {
  const DocRect content{100000, -50000, -20000, 50000};
  const DocPoint centre = CentreOf(content);
  auto lastClick = [](const ChartDocument& d) {
    return DocPoint{GetAt<int32_t>(d.rec.data(), doc::kLastClick), GetAt<int32_t>(d.rec.data(), doc::kLastClick + 4)};
  };
  auto fresh = Shapes(1, {});
  EXPECT_EQ(PastePoint(*fresh, lastClick(*fresh), content), centre);
  for (const DocPoint stored : {DocPoint{0, 0}, DocPoint{2048, -4096}}) {
    SetAt<int32_t>(fresh->rec.data(), doc::kLastClick, stored[0]);
    SetAt<int32_t>(fresh->rec.data(), doc::kLastClick + 4, stored[1]);
    const Bytes bytes = WriteChartStream(*fresh);
    ChartDocument read;
    ASSERT_EQ(ReadChartStream(bytes.data(), bytes.size(), read), 0);
    EXPECT_EQ(PastePoint(read, lastClick(read), content), centre) << stored[0] << ", " << stored[1];
  }
}

TEST(ChartEditing, APasteOverItsSelectedSourceLandsAGridStepAway) {
  auto d = Shapes(2, {0});
  const DocRect source = ObjectBoundingBox(*d->objects[0]);
  const GridSnap grid{false, 9216, 0, 0};
  // The same size as the selection, centred on it: one step right and one down.
  auto [dh, dv] = PasteOffset(*d, source, CentreOf(source), grid);
  EXPECT_EQ(dh, 9216);
  EXPECT_EQ(dv, -9216);
  // Of another size: its centre on the point, nothing more.
  const DocRect small{source[0], source[1], source[0] - 1024, source[1] + 1024};
  std::tie(dh, dv) = PasteOffset(*d, small, {0, 0}, grid);
  EXPECT_EQ(CentreOf({small[0] + dv, small[1] + dh, small[2] + dv, small[3] + dh}), (DocPoint{0, 0}));
  // Snapped: the moved top-left lies on the grid.
  std::tie(dh, dv) = PasteOffset(*d, small, {5000, 5000}, GridSnap{true, 9216, 0, 0});
  EXPECT_EQ((small[1] + dh) % 9216, 0);
  EXPECT_EQ((small[0] + dv) % 9216, 0);
}
