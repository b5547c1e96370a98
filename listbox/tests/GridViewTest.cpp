// The list box view as its owner and the form see it: the definition a form stores, the column
// layout a user made and the form geometry keeps, locked and static columns, the indentation of
// hierarchical rows, and what the view tells its controller.
#include <gtest/gtest.h>

#include <vector>

#include "language/values/VDataSource_proxy.h"
#include "language/values/VDataSource_value.h"
#include "language/values/ValueCell.h"
#include "listbox/VColHeaderScrolledView.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridScrolledView.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

// Records what the view tells it; answers the hierarchy level it is given for every cell.
class Recorder : public IGridViewController {
 public:
  sLONG GetCellLevel(sLONG, sLONG, sLONG* outLevel) override {
    if (level < 0) return kGridNotHandled;
    *outLevel = level;
    return kGridHandled;
  }
  sLONG ColumnMoved(sLONG from, sLONG to) override {
    moves.push_back({from, to});
    return kGridHandled;
  }
  sLONG ColumnsInserted(sLONG position, sLONG count) override {
    inserted.push_back({position, count});
    return kGridHandled;
  }
  sLONG TransparencyChanged(bool transparent) override {
    ++transparencyCalls;
    last = transparent;
    return kGridHandled;
  }
  sLONG DefinitionIsOldVersion() override {
    ++oldVersions;
    return kGridHandled;
  }
  sLONG level = -1;
  std::vector<std::pair<sLONG, sLONG>> moves, inserted;
  int transparencyCalls = 0, oldVersions = 0;
  bool last = false;
};

class GridViewTest : public ::testing::Test {
 protected:
  void SetUp() override { view = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 300), &controller)); }
  void TearDown() override { view->DetachController(); }

  // Columns named as given, in that order.
  void AddColumns(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      view->InsertColumns(view->GetColumnCount() + 1, 1);
      view->GetColumnAt(view->GetColumnCount())->SetObjectName(name);
    }
  }
  std::string Order() const {
    std::string out;
    for (sLONG c = 1; c <= view->GetColumnCount(); ++c) out += view->GetColumnAt(c)->GetObjectName().ToUTF8();
    return out;
  }

  Recorder controller;
  VRefPtr<VGridView> view;
};

// A column element of a definition, with the attributes given.
VValueBag* AddColumnElement(VValueBag& view, const char* name) {
  VValueBag* column = view.AddElement("column");
  column->SetString("object_name", name);
  return column;
}

TEST_F(GridViewTest, DefinitionIsWrittenAsVersionOneAndReadBack) {
  AddColumns({"A", "B", "C"});
  view->SetLockedColumnCount(1);
  view->SetStaticColumnCount(2);
  view->GetColumnAt(2)->GetHeader()->SetTitle("Second");
  view->GetColumnAt(3)->GetFooter()->SetContentKind(1);
  VValueBag bag;
  VString kind;
  view->SaveToBag(bag, kind);
  EXPECT_EQ(kind, VString("view"));
  sLONG version = 0;
  EXPECT_TRUE(bag.GetLong("bag_version", version));
  EXPECT_EQ(version, 1);

  Recorder other;
  VRefPtr<VGridView> copy = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 300), &other));
  copy->LoadFromDefinition(bag, nullptr);
  EXPECT_EQ(other.oldVersions, 0);
  ASSERT_EQ(copy->GetColumnCount(), 3);
  EXPECT_EQ(copy->GetColumnAt(3)->GetObjectName(), VString("C"));
  EXPECT_EQ(copy->GetHeaderAt(2)->GetTitle(), VString("Second"));
  EXPECT_EQ(copy->GetFooterAt(3)->GetContentKind(), 1);
  EXPECT_EQ(copy->GetLockedColumnCount(), 1);
  EXPECT_EQ(copy->GetStaticColumnCount(), 2);
  copy->DetachController();

  // A definition of an older version is reported before anything else is read.
  VValueBag old;
  Recorder third;
  VRefPtr<VGridView> oldView = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 300), &third));
  oldView->LoadFromDefinition(old, nullptr);
  EXPECT_EQ(third.oldVersions, 1);
  oldView->DetachController();
}

TEST_F(GridViewTest, ColumnSizingIsReadOnlyWithItsMarkerAndLimitsFollowTheWidth) {
  VValueBag bag;
  VValueBag* narrow = AddColumnElement(bag, "narrow");
  narrow->AddElement("sizing");
  narrow->SetLong("width", 50);
  narrow->SetLong("min_width", 80);
  VValueBag* wide = AddColumnElement(bag, "wide");
  wide->AddElement("sizing");
  wide->SetLong("width", 500);
  wide->SetLong("max_width", 300);
  VValueBag* unmarked = AddColumnElement(bag, "unmarked");
  unmarked->SetLong("width", 77);
  VValueBag* noWidth = AddColumnElement(bag, "noWidth");
  noWidth->AddElement("sizing");
  view->LoadFromDefinition(bag, nullptr);
  ASSERT_EQ(view->GetColumnCount(), 4);
  EXPECT_EQ(view->GetColumnAt(1)->GetWidth(), 50);
  EXPECT_EQ(view->GetColumnAt(1)->GetMinWidth(), 50);
  EXPECT_EQ(view->GetColumnAt(2)->GetWidth(), 500);
  EXPECT_EQ(view->GetColumnAt(2)->GetMaxWidth(), 500);
  EXPECT_EQ(view->GetColumnAt(3)->GetWidth(), VGridColumn::kDefaultWidth);
  EXPECT_EQ(view->GetColumnAt(4)->GetWidth(), 120);
}

TEST_F(GridViewTest, EveryColumnHasAFooterEvenWithoutItsElement) {
  VValueBag bag;
  AddColumnElement(bag, "A");
  VValueBag* b = AddColumnElement(bag, "B");
  b->AddElement("footer")->SetString("object_name", "totalB");
  view->LoadFromDefinition(bag, nullptr);
  ASSERT_EQ(view->GetColumnCount(), 2);
  ASSERT_NE(view->GetFooterAt(1), nullptr);
  EXPECT_EQ(view->GetFooterAt(1)->GetObjectName(), VString());
  EXPECT_EQ(view->GetFooterAt(1)->GetContentKind(), 0);
  EXPECT_EQ(view->GetFooterAt(2)->GetObjectName(), VString("totalB"));
  ASSERT_NE(view->GetHeaderAt(1), nullptr);
}

TEST_F(GridViewTest, LockedCountStaysBelowTheColumnCount) {
  AddColumns({"A", "B", "C"});
  struct Case {
    sLONG asked, expected;
  } cases[] = {{-4, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}};
  for (const Case& c : cases) {
    view->SetLockedColumnCount(c.asked);
    EXPECT_EQ(view->GetLockedColumnCount(), c.expected) << c.asked;
  }
}

TEST_F(GridViewTest, MovesAcrossTheLockedBorderOrOfStaticColumnsAreRefused) {
  AddColumns({"A", "B", "C", "D", "E"});
  view->SetLockedColumnCount(2);
  struct Case {
    sLONG from, to;
    bool allowed;
  } cases[] = {
      {1, 2, true}, {2, 1, true}, {2, 3, false}, {4, 1, false}, {3, 5, true}, {5, 3, true}, {3, 3, false}, {0, 2, false},
      {3, 6, false},
  };
  for (const Case& c : cases) EXPECT_EQ(view->CanMoveColumn(c.from, c.to), c.allowed) << c.from << "->" << c.to;
  view->SetStaticColumnCount(3);
  EXPECT_FALSE(view->CanMoveColumn(3, 5));
  EXPECT_TRUE(view->CanMoveColumn(4, 5));
  view->SetStaticColumnCount(0);
  view->SetHierarchical(true, false);
  EXPECT_EQ(view->GetStaticColumnCount(), 1);
  EXPECT_FALSE(view->CanMoveColumn(2, 1));
}

TEST_F(GridViewTest, InsertingAmongTheLockedColumnsLocksTheNewOnes) {
  AddColumns({"A", "B", "C"});
  view->SetLockedColumnCount(2);
  controller.inserted.clear();
  view->InsertColumns(2, 2);
  EXPECT_EQ(view->GetLockedColumnCount(), 4);
  ASSERT_EQ(controller.inserted.size(), 1u);
  EXPECT_EQ(controller.inserted[0], std::make_pair(sLONG(2), sLONG(2)));
  view->DeleteColumns(2, 2);
  EXPECT_EQ(view->GetLockedColumnCount(), 2);
  EXPECT_EQ(Order(), "ABC");
  view->DeleteColumns(2, -1);
  EXPECT_EQ(view->GetLockedColumnCount(), 0);
}

TEST_F(GridViewTest, HierarchyLevelsIndentCellsThirtyPixelsEach) {
  AddColumns({"A", "B"});
  const GReal left = view->GetCellLeft(1, 1), width = view->GetCellWidth(1, 1);
  for (sLONG level : {0, 1, 3}) {
    controller.level = level;
    EXPECT_EQ(view->GetCellLeft(1, 1), left + 30 * level);
    EXPECT_EQ(view->GetCellWidth(1, 1), width - 30 * level);
  }
}

TEST_F(GridViewTest, LayoutRestoresTheSavedOrderWidthsAndVisibility) {
  AddColumns({"A", "B", "C"});
  view->SetColumnWidth(2, 88, false);
  view->SetColumnVisible(3, false);
  VRefPtr<VJSONObject> entry = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
  view->SaveColumnLayout(entry.Get());
  VString json;
  VJSONValue(entry.Get()).Stringify(json);
  EXPECT_NE(json.ToUTF8().find("\"B\""), std::string::npos) << json.ToUTF8();
  EXPECT_NE(json.ToUTF8().find("lb_footerhidden"), std::string::npos) << json.ToUTF8();

  // The form now has them in another order, every one at its old width and shown.
  Recorder other;
  VRefPtr<VGridView> later = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 300), &other));
  for (const char* name : {"C", "A", "B"}) {
    later->InsertColumns(later->GetColumnCount() + 1, 1);
    later->GetColumnAt(later->GetColumnCount())->SetObjectName(name);
  }
  later->RestoreColumnLayout(entry.Get());
  std::string order;
  for (sLONG c = 1; c <= 3; ++c) order += later->GetColumnAt(c)->GetObjectName().ToUTF8();
  EXPECT_EQ(order, "ABC");
  EXPECT_EQ(later->GetColumnAt(2)->GetOwnWidth(), 88);
  EXPECT_FALSE(later->GetColumnAt(3)->IsVisible());
  EXPECT_TRUE(later->GetColumnAt(1)->IsVisible());
  EXPECT_FALSE(other.moves.empty());
  later->DetachController();
}

TEST_F(GridViewTest, LayoutValuesAreTruncatedCheckedAndKeptWithinTheForm) {
  AddColumns({"A", "B", "C"});
  view->SetLockedColumnCount(1);
  VJSONObject* entry = nullptr;
  VJSONValue parsed;
  const char* text = R"({"lb_columns": [
      {"lb_colName": "B", "lb_colWidth": 57.9},
      {"lb_colName": "gone", "lb_colWidth": 300, "lb_colPos": 1},
      "not an object",
      {"lb_colName": "C", "lb_colPos": 1},
      {"lb_colName": "A", "lb_colWidth": 2},
      {"lb_colName": "B", "lb_colPos": 40, "lb_colVisible": "no"}],
    "lb_headerhidden": true, "lb_footerhidden": 1})";
  ASSERT_EQ(VJSONImporter::ParseString(VString(text), parsed), VE_OK);
  entry = parsed.GetObject();
  ASSERT_NE(entry, nullptr);
  view->SetColFootersVisible(false);
  view->RestoreColumnLayout(entry);
  EXPECT_EQ(view->FindColumnByName("B")->GetOwnWidth(), 57);
  // Below the column's minimum (10): the minimum.
  EXPECT_EQ(view->FindColumnByName("A")->GetWidth(), 10);
  // C would have crossed into the locked column; B goes to the last place there is.
  EXPECT_EQ(Order(), "ACB");
  EXPECT_TRUE(view->FindColumnByName("B")->IsVisible());
  EXPECT_FALSE(view->HasColHeaders());
  EXPECT_FALSE(view->HasColFooters());
}

TEST_F(GridViewTest, AnEmptyLayoutChangesNothing) {
  AddColumns({"A", "B"});
  view->SetColumnWidth(1, 60, false);
  VRefPtr<VJSONObject> entry = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
  view->RestoreColumnLayout(entry.Get());
  EXPECT_EQ(Order(), "AB");
  EXPECT_EQ(view->GetColumnAt(1)->GetWidth(), 60);
  EXPECT_TRUE(view->HasColHeaders());
}

TEST_F(GridViewTest, CellRectanglesScrollIntoViewSideways) {
  AddColumns({"A", "B", "C", "D", "E"});
  view->SetColumnWidth(0, 300, false);
  view->SetRowCount(5);
  // Wider than the pane: its left edge shows.
  EXPECT_TRUE(view->ScrollCellRectIntoView(VRect(300, 0, 1000, 20), true));
  EXPECT_EQ(view->GetHScrollPosition(), 300);
  // Already in view: nothing moves.
  EXPECT_FALSE(view->ScrollCellRectIntoView(VRect(320, 0, 50, 20), true));
  // Left of the pane: back to its left edge.
  EXPECT_TRUE(view->ScrollCellRectIntoView(VRect(100, 0, 50, 20), true));
  EXPECT_EQ(view->GetHScrollPosition(), 100);
  const sLONG steps[] = {0, 2, 4, 8, 16, 32, 64, 64};
  for (sLONG speed = 0; speed <= 7; ++speed) EXPECT_EQ(VGridView::AutoScrollStep(speed), steps[speed]);
}

TEST_F(GridViewTest, HiddenRowsAreSkippedInRunsAndSearches) {
  AddColumns({"A"});
  view->SetRowCount(10);
  for (sLONG row : {3, 4, 8}) view->SetRowVisible(row, false);
  std::vector<sLONG> starts, ends;
  view->GetVisibleRowRuns(2, 9, starts, ends);
  EXPECT_EQ(starts, (std::vector<sLONG>{2, 5, 9}));
  EXPECT_EQ(ends, (std::vector<sLONG>{2, 7, 9}));
  sLONG row = 3;
  EXPECT_TRUE(view->FindVisibleRow(row, false));
  EXPECT_EQ(row, 5);
  row = 4;
  EXPECT_TRUE(view->FindVisibleRow(row, true));
  EXPECT_EQ(row, 2);
  EXPECT_TRUE(view->FindNthVisibleRow(2, 3, row));
  EXPECT_EQ(row, 6);
  EXPECT_FALSE(view->FindNthVisibleRow(9, 3, row));
  row = 0;
  EXPECT_FALSE(view->FindVisibleRow(row, true));
}

TEST_F(GridViewTest, TheHeaderUnderTheMouseIsHighlightedAndTold) {
  struct HoverRecorder : Recorder {
    sLONG HeaderHoverChanged(sLONG from, sLONG to) override {
      changes.push_back({from, to});
      return kGridHandled;
    }
    std::vector<std::pair<sLONG, sLONG>> changes;
  } hover;
  VRefPtr<VGridView> grid = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 300), &hover));
  for (sLONG i = 0; i < 3; ++i) grid->InsertColumns(1, 1);
  grid->TrackHeaderHover(VPoint(130, 5));
  EXPECT_EQ(grid->GetHoveredHeader(), 2);
  EXPECT_EQ(grid->GetHeaderAt(2)->GetHoverState(), 2);
  grid->TrackHeaderHover(VPoint(140, 6));
  grid->TrackHeaderHover(VPoint(10, 5));
  EXPECT_EQ(grid->GetHeaderAt(2)->GetHoverState(), 0);
  grid->TrackHeaderHover(VPoint(10, 100));
  EXPECT_EQ(grid->GetHoveredHeader(), -1);
  grid->EndHeaderHover();
  EXPECT_EQ(hover.changes,
            (std::vector<std::pair<sLONG, sLONG>>{{-1, 2}, {2, 1}, {1, -1}}));
  grid->DetachController();
}

TEST_F(GridViewTest, TheLevelsOfAHierarchicalFirstColumnAreNamedArrays) {
  AddColumns({"A"});
  view->GetColumnAt(1)->SetData(VRefPtr<VGridData>::Adopt(new VGridDataArray(VString("aCountries"), 1)).Get());
  view->SetHierarchical(true, false);
  view->SetFirstColumnArrayName(2, "<>aCities");
  EXPECT_EQ(view->GetFirstColumnArrayCount(), 2);
  VString name;
  EXPECT_TRUE(view->GetFirstColumnArrayDisplayName(2, name));
  EXPECT_EQ(name, VString("<>aCities"));
  EXPECT_FALSE(view->GetFirstColumnArrayDisplayName(3, name));
  // A hierarchy of two levels needs 30 pixels more in its first column.
  EXPECT_EQ(view->GetColumnMinWidth(1), VGridColumn::kDefaultMinWidth + 30);
  view->SetFirstColumnArrayName(2, VString());
  EXPECT_EQ(view->GetFirstColumnArrayCount(), 1);
}

TEST_F(GridViewTest, TransparencyIsToldToTheControllerOnce) {
  view->SetTransparent(true);
  EXPECT_TRUE(view->IsTransparent());
  EXPECT_EQ(controller.transparencyCalls, 1);
  EXPECT_TRUE(controller.last);
}

TEST_F(GridViewTest, MinimumWidthForAllWidensOnlyNarrowerColumns) {
  AddColumns({"A", "B"});
  view->SetColumnWidth(1, 40, false);
  view->SetColumnWidth(2, 200, false);
  view->SetColumnMinWidth(0, 100);
  EXPECT_EQ(view->GetColumnAt(1)->GetWidth(), 100);
  EXPECT_EQ(view->GetColumnAt(2)->GetOwnWidth(), 200);
  EXPECT_EQ(view->SetColumnWidth(2, 50, false), 100);
}

TEST_F(GridViewTest, VisibleRowsFollowTheScrollPosition) {
  AddColumns({"A"});
  view->SetRowHeight(20, VGridDynamicHeight::kUnitPixels);
  view->SetRowCount(100);
  view->ScrollTo(0, 10);
  EXPECT_EQ(view->FirstVisibleRow(false), 2);
  EXPECT_EQ(view->FirstVisibleRow(true), 1);
  EXPECT_GT(view->VisibleRowCapacity(), 0);
  VRefPtr<VGridView> flat = VRefPtr<VGridView>::Adopt(new VGridView(VRect(0, 0, 400, 10), nullptr));
  EXPECT_EQ(flat->VisibleRowCapacity(), 0);
}

}  // namespace

namespace {

// A boolean array of n elements in a cell of the test's, with the elements given set.
class SelectionArray {
 public:
  SelectionArray(sLONG n, std::initializer_list<sLONG> selected) {
    fCell.type = VT_UNDEFINED;
    fSource = VRefPtr<VDataSource>::Adopt(new VDataSource_value(&fCell, true, kDataSourceConvert));
    VDataSource_array array(fSource.Get());
    array.EnsureArrayKind(VT_ARRAY_BOOLEAN, 0);
    array.InsertElements(1, n);
    for (sLONG e : selected) {
      ValueCell on{};
      on.type = VT_BOOLEAN;
      on.u.boolean = 1;
      array.SetElementCell(e, &on, 0);
    }
    array.Commit();
  }
  ~SelectionArray() {
    fSource = nullptr;
    ClearValueCell(&fCell);
  }
  VDataSource* Get() const { return fSource.Get(); }
  std::string Flags() const {
    VDataSource_array array(fSource.Get());
    std::string out;
    for (sLONG n = 1; n <= array.GetCount(); ++n) {
      bool on = false;
      array.GetBooleanElement(n, &on);
      out += on ? '1' : '0';
    }
    return out;
  }

 private:
  ValueCell fCell{};
  VRefPtr<VDataSource> fSource;
};

TEST_F(GridViewTest, TheHeaderPaneKeepsItsCompanionAtTheWidthOfItsColumns) {
  AddColumns({"A", "B", "C"});
  view->SetColumnWidth(0, 100, false);
  auto* pane = dynamic_cast<VColHeaderScrolledView*>(view->GetPane(ECellPaneRole::ColHeader, 1));
  ASSERT_NE(pane, nullptr);
  VRefPtr<VView> companion = VRefPtr<VView>::Adopt(new VView(VRect(0, 0, 1, 1)));
  pane->SetCompanion(companion.Get());
  const GReal header = view->GetColHeaderHeight();
  // Narrower than the pane (384 beside the scroll bar): the last column fills it.
  EXPECT_EQ(companion->GetBounds().GetWidth(), 384);
  EXPECT_EQ(companion->GetBounds().GetHeight(), header);
  // Wider than the pane shows: the companion is as wide as the columns, not as the pane.
  view->SetColumnWidth(2, 250, false);
  EXPECT_EQ(companion->GetBounds().GetWidth(), 450);
  view->InsertColumns(4, 1);
  EXPECT_EQ(companion->GetBounds().GetWidth(), 450 + view->GetColumnAt(4)->GetWidth());
  // Locked columns leave the scrolling pane for the other one.
  view->SetLockedColumnCount(1);
  EXPECT_EQ(companion->GetBounds().GetWidth(), 350 + view->GetColumnAt(4)->GetWidth());
  EXPECT_EQ(view->GetPane(ECellPaneRole::ColHeader, 0)->GetVirtualWidth(), 100);
  pane->SetCompanion(nullptr);
}

TEST(SelectRange, ModesReplaceAddAndRemoveAndReportChanges) {
  struct Case {
    std::initializer_list<sLONG> before;
    sLONG first, count, mode;
    const char* after;
    bool changed;
  } cases[] = {
      {{1}, 3, 4, 0, "0011110000", true},
      {{3, 4, 5, 6}, 3, 4, 0, "0011110000", false},
      {{1}, 3, 2, 1, "1011000000", true},
      {{3, 4}, 3, 2, 1, "0011000000", false},
      {{3, 4, 9}, 4, 10, 2, "0010000000", true},
      {{}, 9, 5, 0, "0000000011", true},
      {{2}, 0, 0, 0, "1111111111", true},
  };
  for (const Case& c : cases) {
    SelectionArray array(10, c.before);
    bool changed = false;
    EXPECT_EQ(SelectRange(array.Get(), c.first, c.count, c.mode, &changed), 0);
    EXPECT_EQ(array.Flags(), c.after) << c.first << " " << c.count << " mode " << c.mode;
    EXPECT_EQ(changed, c.changed) << c.first << " " << c.count << " mode " << c.mode;
  }
}

TEST(SelectRange, RowsPastTheArrayNeverGrowIt) {
  SelectionArray array(10, {2});
  bool changed = true;
  EXPECT_EQ(SelectRange(array.Get(), 2000000000, 5, 1, &changed), 0);
  EXPECT_FALSE(changed);
  EXPECT_EQ(array.Flags(), "0100000000");
  EXPECT_EQ(CountSelected(array.Get()), 1);
  EXPECT_EQ(DeselectAll(array.Get(), &changed), 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(CountSelected(array.Get()), 0);
  // Not a boolean array: refused.
  ValueCell number{};
  number.type = VT_REAL;
  VRefPtr<VDataSource> real = VRefPtr<VDataSource>::Adopt(new VDataSource_value(&number, false, 0));
  EXPECT_NE(SelectRange(real.Get(), 1, 1, 0, &changed), 0);
}

}  // namespace

namespace {

// Five columns of 120 pixels, in a view 400 pixels wide.
TEST_F(GridViewTest, TheBodyPaneTellsTheColumnsItShowsAndAppliesAPendingWidthOnce) {
  for (sLONG group = 0; group < 2; ++group) {
    EXPECT_NE(dynamic_cast<VGridScrolledView*>(view->GetPane(ECellPaneRole::Body, group)), nullptr);
    EXPECT_NE(dynamic_cast<VColFooterScrolledView*>(view->GetPane(ECellPaneRole::ColFooter, group)), nullptr);
    EXPECT_NE(dynamic_cast<VColHeaderScrolledView*>(view->GetPane(ECellPaneRole::ColHeader, group)), nullptr);
  }
  auto* body = dynamic_cast<VGridScrolledView*>(view->GetPane(ECellPaneRole::Body, 1));
  sLONG first = -1, last = -1;
  body->GetColsRange(first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  AddColumns({"a", "b", "c", "d", "e"});
  body->GetColsRange(first, last);
  EXPECT_EQ(first, 1);
  EXPECT_LE(last, 4);
  EXPECT_GE(last, 3);
  view->ScrollTo(200, 0);
  body->GetColsRange(first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 5);
  // Only the width of the column being resized is kept; applied once.
  body->SetPendingColumn(2);
  body->NoteColumnWidth(3, 10);
  body->NoteColumnWidth(2, 80);
  EXPECT_TRUE(body->ApplyPendingWidth());
  EXPECT_EQ(view->GetColumnWidth(2), 80);
  EXPECT_EQ(body->GetPendingColumn(), -1);
  EXPECT_FALSE(body->ApplyPendingWidth());
  // A column past the last is neither applied nor forgotten.
  body->SetPendingColumn(9);
  body->NoteColumnWidth(9, 50);
  EXPECT_FALSE(body->ApplyPendingWidth());
  EXPECT_EQ(body->GetPendingColumn(), 9);
}

// The last visible scrolling column reaches the pane's right edge; it keeps its own width for
// what is saved, and gets it back as soon as the columns fill the pane by themselves.
TEST_F(GridViewTest, TheLastVisibleColumnFillsThePane) {
  AddColumns({"A", "B", "C"});
  view->SetColumnWidth(0, 100, false);
  const GReal pane = view->GetPane(ECellPaneRole::Body, 1)->GetBounds().GetWidth();
  ASSERT_EQ(pane, 384);
  EXPECT_EQ(view->GetColumnWidth(3), pane - 200);
  EXPECT_EQ(view->GetColumnAt(3)->GetOwnWidth(), 100);
  EXPECT_EQ(view->GetColumnWidth(2), 100);
  // Saved: its own width.
  VValueBag bag;
  VString kind;
  view->GetColumnAt(3)->SaveToBag(bag, kind);
  sLONG width = 0;
  EXPECT_TRUE(bag.GetLong("width", width));
  EXPECT_EQ(width, 100);
  view->SetColumnWidth(3, 90, false);
  VValueBag again;
  view->GetColumnAt(3)->SaveToBag(again, kind);
  EXPECT_TRUE(again.GetLong("width", width));
  EXPECT_EQ(width, 90) << "a width given to the stretched column replaces its own";
  EXPECT_EQ(view->GetColumnWidth(3), pane - 200);
  // A maximum does not keep it from filling the pane.
  view->SetColumnMaxWidth(3, 95);
  view->SetBounds(VRect(0, 0, 420, 300));
  EXPECT_EQ(view->GetColumnWidth(3), 420 - 16 - 200);
  // A narrower view: its own width first, and no fill when the columns are wide enough.
  view->SetBounds(VRect(0, 0, 250, 300));
  EXPECT_EQ(view->GetColumnWidth(3), 90);
  // Hidden, the column before it fills the pane; a locked column never does.
  view->SetBounds(VRect(0, 0, 400, 300));
  view->SetColumnVisible(3, false);
  EXPECT_EQ(view->GetColumnWidth(2), pane - 100);
  EXPECT_EQ(view->GetColumnWidth(3), 90);
  view->SetColumnVisible(3, true);
  view->SetLockedColumnCount(1);
  EXPECT_EQ(view->GetColumnWidth(1), 100);
  EXPECT_EQ(view->GetColumnWidth(3), pane - 100 - 100);
}

}  // namespace
