// The legacy grid: cell ranges and their lists, cell names, rows and columns kept sparse, the
// selection, the drawing of cells, sizing and selecting with the mouse, and the splitters.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/views/VCellDraggers.h"
#include "legacy/toolbox/views/VCellView.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VScrollBar.h"
#include "legacy/toolbox/views/VSplitBars.h"
#include "legacy/toolbox/views/VViewSplitter.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

constexpr sLONG kEnd = VCellRange::kEnd;

std::vector<VCellRange> Ranges(const VCellRangeList& list) {
  std::vector<VCellRange> out;
  for (auto* node = list.FirstNode(); node; node = node->fNext) out.push_back(*node->fElement);
  return out;
}

std::string RangeText(const VCellRange& r) {
  auto bound = [](sLONG v) { return v == kEnd ? std::string("max") : std::to_string(v); };
  return bound(r.fLeft) + "," + bound(r.fTop) + "," + bound(r.fRight) + "," + bound(r.fBottom);
}

std::string RangeText(const VCellRangeList& list) {
  std::string out;
  for (const VCellRange& r : Ranges(list)) out += (out.empty() ? "" : " / ") + RangeText(r);
  return out;
}

}  // namespace

// ---- Ranges

TEST(CellRanges, ListsAddMergeAndRemoveSplit) {
  struct Case {
    std::vector<VCellRange> added;
    std::vector<VCellRange> removed;
    std::string expected;
  };
  const Case cases[] = {
      {{{1, 1, 1, 3}, {2, 1, 2, 3}}, {}, "1,1,2,3"},
      {{{1, 1, 2, 2}, {1, 3, 2, 5}}, {}, "1,1,2,5"},
      {{{1, 1, 3, 3}}, {{2, 2, 2, 2}}, "1,1,1,3 / 2,1,2,1 / 2,3,2,3 / 3,1,3,3"},
      {{{1, 1, 5, 5}, {2, 2, 3, 3}}, {}, "1,1,5,5"},
      {{{2, 2, 3, 3}, {1, 1, 5, 5}}, {}, "1,1,5,5"},
      {{{2, 1, 4, 1}}, {{1, 1, 2, 1}}, "3,1,4,1"},
      {{{2, 1, 4, 1}}, {{7, 7, 8, 8}}, "2,1,4,1"},
      {{{1, 1, kEnd, kEnd}}, {}, "1,1,max,max"},
      {{{3, 1, 3, kEnd}, {4, 1, 4, kEnd}}, {}, "3,1,4,max"},
  };
  for (const Case& c : cases) {
    VCellRangeList list;
    for (const VCellRange& r : c.added) r.AddToList(list);
    for (const VCellRange& r : c.removed) r.RemoveFromList(list);
    EXPECT_EQ(RangeText(list), c.expected);
  }
}

TEST(CellRanges, ListsHoldExactlyTheCellsOfABruteForceBitmap) {
  // Bounds of kEnd stand for the last cell of the bitmap and beyond.
  constexpr int kSide = 9;
  std::mt19937 random(93);
  auto bound = [&](int low) {
    std::uniform_int_distribution<int> pick(low, kSide);
    const int v = pick(random);
    return v == kSide && random() % 3 == 0 ? kEnd : v;
  };
  for (int round = 0; round < 300; ++round) {
    VCellRangeList list;
    bool cells[kSide + 1][kSide + 1] = {};
    for (int step = 0; step < 12; ++step) {
      const sLONG left = bound(1), top = bound(1);
      const sLONG right = left == kEnd ? kEnd : bound(left), bottom = top == kEnd ? kEnd : bound(top);
      const VCellRange r(left, top, right, bottom);
      const bool add = random() % 3 != 0;
      if (add) r.AddToList(list);
      else r.RemoveFromList(list);
      for (int x = 1; x <= kSide; ++x)
        for (int y = 1; y <= kSide; ++y)
          if (r.ContainsCell(x, y)) cells[x][y] = add;
      for (int x = 1; x <= kSide; ++x) {
        for (int y = 1; y <= kSide; ++y) {
          int holders = 0;
          for (const VCellRange& e : Ranges(list)) holders += e.ContainsCell(x, y);
          ASSERT_EQ(holders, cells[x][y] ? 1 : 0) << "cell " << x << "," << y << " in " << RangeText(list) << " after "
                                                  << (add ? "adding " : "removing ") << RangeText(r);
        }
      }
      for (const VCellRange& e : Ranges(list)) ASSERT_FALSE(e.IsEmpty()) << RangeText(list);
    }
  }
}

TEST(CellRanges, InsertedAndDeletedColumnsShiftRangesAndEndsStay) {
  struct Case {
    VCellRange range;
    bool insert;
    sLONG position, count;
    std::string expected;
  };
  const Case cases[] = {
      {{1, 1, 4, 1}, false, 3, 3, "1,1,2,1"},
      {{4, 1, 8, 1}, false, 3, 3, "3,1,5,1"},
      {{3, 1, 4, 1}, false, 3, 3, "0,1,0,1"},
      {{1, 1, kEnd, 1}, false, 3, 3, "1,1,max,1"},
      {{1, 1, 3, 1}, true, 3, 2, "1,1,5,1"},
      {{3, 1, kEnd, 1}, true, 3, 2, "5,1,max,1"},
  };
  for (const Case& c : cases) {
    VCellRange r = c.range;
    if (c.insert) r.ShiftForInsertedCols(c.position, c.count);
    else r.ShiftForDeletedCols(c.position, c.count);
    EXPECT_EQ(RangeText(r), c.expected) << RangeText(c.range);
  }
  VCellRange rows(1, 4, 1, 8);
  rows.ShiftForDeletedRows(3, 3);
  EXPECT_EQ(RangeText(rows), "1,3,1,5");
  VCellRange apart(1, 1, 2, 2);
  apart.IntersectWith(VCellRange(5, 5, 6, 6));
  EXPECT_EQ(RangeText(apart), "0,0,0,0");
  EXPECT_TRUE(apart.IsEmpty());
}

// ---- Names

TEST(CellNames, ColumnLettersAndCellNamesGoBothWays) {
  const std::pair<sLONG, const char*> letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"},
                                                   {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
  for (const auto& [number, text] : letters) {
    VStr<31> s;
    VCellView::ColumnNumberToString(s, number);
    VStr<31> expected;
    expected.SetCString(text, kCharSetMac);
    EXPECT_EQ(s.CompareStrict(expected, false), 0) << number;
    if (number) {
      EXPECT_EQ(VCellView::StringToColumnNumber(s), number) << text;
    }
  }
  VStr<31> lower;
  lower.SetCString("aa", kCharSetMac);
  EXPECT_EQ(VCellView::StringToColumnNumber(lower), 27);
  struct Name {
    const char* text;
    bool ok;
    sLONG column, row;
  };
  const Name names[] = {{"B12", true, 2, 12}, {"AA3", true, 27, 3}, {"b", true, 2, 0}, {"12", false, 0, 0},
                        {"B1C", false, 0, 0}, {"B0C", false, 0, 0}, {"A1", true, 1, 1}};
  for (const Name& n : names) {
    VStr<31> s;
    s.SetCString(n.text, kCharSetMac);
    sLONG column = -1, row = -1;
    EXPECT_EQ(VCellView::ParseCellName(s, column, row), n.ok) << n.text;
    if (n.ok) {
      EXPECT_EQ(column, n.column) << n.text;
      EXPECT_EQ(row, n.row) << n.text;
    }
  }
}

// ---- The grid

namespace {

// A grid that keeps what its hooks are asked.
class ProbeCellView : public VCellView {
 public:
  using VCellView::VCellView;
  struct Hilite {
    VCellScrolledView* area;
    bool frame;
  };
  void DoHiliteCurrentCell(VPainter& painter, sLONG column, sLONG row, const VRect& rect) override {
    sLONG ox = 0, oy = 0;
    painter.GetOrigin(ox, oy);
    frames.push_back({column, row});
    frameOrigins.push_back(oy);
    VCellView::DoHiliteCurrentCell(painter, column, row, rect);
  }
  void DoHiliteSelection(VCellScrolledView* view, const VCellRangeList& ranges, VPainter& painter,
                         VRegion& region) override {
    hilited.push_back(view);
    VCellView::DoHiliteSelection(view, ranges, painter, region);
  }
  // A bitmap lent as the view's painter, for what it draws at once.
  VPainter* GetPainter() override {
    if (!lent) return VCellView::GetPainter();
    lent->PushOrigin(0, 0);
    return lent;
  }
  void ReleasePainter() override {
    if (lent) lent->PopOrigin();
    else VCellView::ReleasePainter();
  }
  VPainter* lent = nullptr;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override {
    if (message == kMsgMultiBarDragged) barData.push_back(MessageValue(data));
    return VCellView::Notify(sender, message, data);
  }
  std::vector<std::pair<sLONG, sLONG>> frames;
  std::vector<sLONG> frameOrigins;
  std::vector<VCellScrolledView*> hilited;
  std::vector<sLONG> barData;
};

// Replays the button and the pointer, one step a pass; the last step holds.
class CellStepTracker : public VMouseTracker {
 public:
  struct Step {
    bool down;
    sLONG x, y;
  };
  explicit CellStepTracker(std::vector<Step> steps) : fSteps(std::move(steps)) { Install(this); }
  ~CellStepTracker() override { Install(nullptr); }
  bool IsButtonDown() override { return Current().down; }
  void GetMouse(sLONG& x, sLONG& y) override { x = Current().x, y = Current().y; }
  uLONG GetTicks() override { return uLONG(fAt); }
  void Pass() override { ++fAt; }

 private:
  const Step& Current() const { return fSteps[std::min(fAt, fSteps.size() - 1)]; }
  std::vector<Step> fSteps;
  size_t fAt = 0;
};

void view_warm(VPainter& painter) {
  painter.SetBackColor(0);
  painter.SetLinePattern(3);
  painter.SetLineColor(10);
  painter.EraseRect(0, 0, 8, 8);
  painter.DrawTwoLinesBy(0, 7, 7, 0, 0, -7);
  painter.SetLinePattern(6);
}

// The patterns' and looks' tables, made once a run: made before a test counts blocks.
void MakeDrawingTables() {
  CreateLookHandlers();
  {
    VOffscreenPainter warm(8, 8, 32);
    view_warm(warm);
  }
  DeleteLookHandlers();
}

class CellViewTest : public ToolboxTest {
 protected:
  void SetUp() override {
    MakeDrawingTables();
    ToolboxTest::SetUp();
    CreateLookHandlers();
    fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
    fWindow->SetPosition(100, 100, 0);
    fWindow->SetSize(400, 300, 0);
  }
  void TearDown() override {
    delete fWindow;
    DeleteLookHandlers();
    ToolboxTest::TearDown();
  }
  ProbeCellView* MakeGrid(sLONG columns, sLONG rows, bool headers = false, bool footers = false) {
    auto* view = new ProbeCellView(fWindow, true, true, true, true, columns, rows, headers, headers, footers);
    view->SetPosition(0, 0, 0);
    view->SetSize(400, 300, 0);
    return view;
  }
  VWindow* fWindow = nullptr;
};

}  // namespace

TEST_F(CellViewTest, PositionsComeFromTheDefaultsAndTheRecordsAlone) {
  ProbeCellView* view = MakeGrid(26, 1000000);
  for (sLONG n : {1, 2, 7, 26}) {
    EXPECT_EQ(view->GetColLeft(n, true), (n - 1) * 80);
    EXPECT_EQ(view->FindCol((n - 1) * 80, true), n);
    if (n > 1) {
      EXPECT_EQ(view->FindCol((n - 1) * 80 - 1, true), n - 1);
    }
  }
  EXPECT_EQ(view->GetColLeft(0, true), -80);
  EXPECT_EQ(view->FindCol(26 * 80, true), 0) << "past the last column";
  EXPECT_EQ(view->FindRow(20 * 999999, true), 1000000);
  EXPECT_EQ(view->GetRowTop(1000000, true), 20 * 999999);
  EXPECT_EQ(view->CountColRecords(), 0);
  EXPECT_EQ(view->CountRowRecords(), 0);
  // A hidden column takes no room and is never found.
  view->SetColVisible(3, false, 0);
  EXPECT_EQ(view->GetColWidth(3, true), 0);
  EXPECT_EQ(view->GetColLeft(4, true), 160);
  for (sLONG x = 0; x < 26 * 80; ++x) ASSERT_NE(view->FindCol(x, true), 3) << x;
  EXPECT_EQ(view->GetColsVisibility(3, 3), 0);
  EXPECT_EQ(view->GetColsVisibility(2, 4), 2);
  EXPECT_EQ(view->GetColsVisibility(4, 26), 1);
  view->SetColVisible(3, true, 0);
  EXPECT_EQ(view->CountColRecords(), 0) << "shown again, the record goes";
  // Widths already the default make no record.
  view->SetColWidth(80, 5, 0);
  EXPECT_EQ(view->CountColRecords(), 0);
}

TEST_F(CellViewTest, RunningSumsMatchAWalkOverEveryRow) {
  ProbeCellView* view = MakeGrid(3, 400);
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    const sLONG row = sLONG(random() % 400) + 1;
    if (random() % 4 == 0) view->SetRowVisible(row, false, 0);
    else view->SetRowHeight(sLONG(random() % 50), row, 0);
  }
  view->SetZoom(1.5);
  sLONG top = 0;
  for (sLONG row = 1; row <= 400; ++row) {
    ASSERT_EQ(view->GetRowTop(row, true), top) << row;
    const sLONG height = view->GetRowHeight(row, true);
    for (sLONG y = top; y < top + height; ++y) ASSERT_EQ(view->FindRow(y, true), row) << y;
    top += height;
  }
  EXPECT_EQ(view->FindRow(top, true), 0);
}

TEST_F(CellViewTest, InsertedColumnsMoveTheCurrentCellRecordsAndSelection) {
  ProbeCellView* view = MakeGrid(5, 10);
  view->SetColWidth(33, 2, 0);
  view->SetColWidth(44, 5, 0);
  view->SelectCell(4, 3, 0, 4, 3, false);
  ASSERT_EQ(view->GetCurrentCol(), 4);
  view->InsertCols(2, 3, true);
  EXPECT_EQ(view->GetCurrentCol(), 7);
  EXPECT_EQ(view->GetCellColCount(), 8);
  EXPECT_EQ(view->GetColWidth(5, false), 33);
  EXPECT_EQ(view->GetColWidth(8, false), 44);
  EXPECT_EQ(view->GetColWidth(2, false), 80);
  EXPECT_EQ(RangeText(view->GetSelection()), "7,3,7,3");
  // Deleting rows 2-3 with the current cell in row 3 leaves none.
  view->DelRows(2, 2, true, true);
  EXPECT_EQ(view->GetCurrentCol(), 0);
  EXPECT_EQ(view->GetCurrentRow(), 0);
}

TEST_F(CellViewTest, LimitsScaleAndAdjustingTakesFromTheFollowingColumns) {
  ProbeCellView* view = MakeGrid(4, 10);
  view->SetColSizeLimits(0, 20000, 3);
  view->SetZoom(2.0);
  sLONG minimum = 0, maximum = 0;
  view->GetColSizeLimits(minimum, maximum, 3, true);
  EXPECT_EQ(maximum, 32000);
  view->SetColSizeLimits(-1, -1, 3);
  view->SetZoom(1.0);
  view->SetColsAdjust(true);
  view->SetColWidth(110, 2, 0);
  EXPECT_EQ(view->GetColWidth(2, false), 110);
  EXPECT_EQ(view->GetColWidth(3, false) + view->GetColWidth(4, false), 130);
  EXPECT_EQ(view->GetColWidth(3, false), 65);
}

TEST_F(CellViewTest, ShrinkingTheCellsSpreadsTheChangeOverWhatRemains) {
  ProbeCellView* view = MakeGrid(3, 10);
  for (sLONG c = 1; c <= 3; ++c) view->SetColWidth(100, c, 0);
  view->SetColsAdjust(true);
  view->SetSize(370, 300, 0);
  EXPECT_EQ(view->GetColWidth(1, false), 90);
  EXPECT_EQ(view->GetColWidth(2, false), 90);
  EXPECT_EQ(view->GetColWidth(3, false), 90);
}

TEST_F(CellViewTest, BadCountsAndInsertionsPastTheLimitChangeNothing) {
  ProbeCellView* view = MakeGrid(5, 5);
  view->SetColWidth(30, 2, 0);
  view->SelectBlock(2, 2, 2, 2, 0, 2, 2, false);
  const std::string before = RangeText(view->GetSelection());
  EXPECT_FALSE(view->SetCellColCount(-5, true));
  EXPECT_FALSE(view->SetCellRowCount(-5, true));
  view->InsertCols(1, INT_MAX - 2, true);
  EXPECT_EQ(view->GetCellColCount(), 5);
  EXPECT_EQ(view->GetCellRowCount(), 5);
  EXPECT_EQ(view->GetColWidth(2, false), 30);
  EXPECT_EQ(view->CountColRecords(), 1);
  EXPECT_EQ(RangeText(view->GetSelection()), before);
  EXPECT_EQ(view->GetCurrentCol(), 2);
  EXPECT_TRUE(view->SetCellColCount(2, true));
  EXPECT_EQ(RangeText(view->GetSelection()), "2,2,2,3");
}

TEST_F(CellViewTest, SelectionKindsAndQueries) {
  ProbeCellView* view = MakeGrid(6, 6);
  view->SelectAll(0, 0, false);
  EXPECT_EQ(view->GetSelectionKind(), 10);
  view->SelectCellRange(VCellRange(1, 2, kEnd, 4), 0, 0, 0, 0);
  EXPECT_EQ(view->GetSelectionKind(), 2);
  view->SelectCols(2, 1, 0, 0, 0, false);
  view->SelectCols(5, 1, 1, 0, 0, false);
  EXPECT_EQ(view->GetSelectionKind(), 6);
  EXPECT_TRUE(view->IsColSelected(5));
  EXPECT_FALSE(view->IsColSelected(3));
  view->SelectBlock(1, 3, 1, 3, 0, 1, 1, false);
  view->SelectCell(2, 2, 2, 1, 1, false);
  EXPECT_EQ(view->GetSelection().GetCount(), 4) << "the hole's four sides do not merge back";
  EXPECT_FALSE(view->IsCellSelected(2, 2));
  EXPECT_TRUE(view->IsRangeSelected(VCellRange(1, 1, 3, 1)));
  VArrayLong lefts, tops, rights, bottoms;
  view->GetSelectionArrays(lefts, tops, rights, bottoms);
  ASSERT_EQ(lefts.GetCount(), 4);
  const VCellRange first = *view->GetSelection().GetFirst(), last = *view->GetSelection().GetLast();
  EXPECT_EQ(lefts.GetLong(4), first.fLeft) << "the first range at the last index";
  EXPECT_EQ(bottoms.GetLong(4), first.fBottom);
  EXPECT_EQ(tops.GetLong(1), last.fTop);
  EXPECT_EQ(rights.GetLong(1), last.fRight);
  view->SetHiliteKind(3);
  EXPECT_EQ(view->GetHiliteKind(), 1);
}

TEST_F(CellViewTest, DefaultCellIsWhiteWithGreyPatternedLinesAtItsBottomAndRight) {
  ProbeCellView* view = MakeGrid(3, 3);
  VOffscreenPainter painter(100, 40, 32);
  painter.SetFillRGB3(255, 0, 0);
  painter.FillRect(0, 0, 100, 40);
  view->DoPaintCellPrepare(painter, nullptr, nullptr, 0, 0, 100, 40, 1, true);
  view->DoPaintCell(painter, nullptr, nullptr, 1, 1, 0, 0, 80, 20, true, 1, true);
  const win32::COLORREF white = win32::RGB(255, 255, 255), black = win32::RGB(0, 0, 0);
  auto at = [&](int x, int y) { return win32::GetPixel(painter.GetDC(), x, y); };
  EXPECT_EQ(at(10, 10), white);
  EXPECT_EQ(at(78, 18), white);
  EXPECT_EQ(at(85, 10), win32::RGB(255, 0, 0)) << "nothing outside the cell";
  int bottomBlack = 0, rightBlack = 0, other = 0;
  for (int x = 1; x < 78; ++x) {
    bottomBlack += at(x, 19) == black;
    other += at(x, 19) != black && at(x, 19) != white;
  }
  for (int y = 1; y < 18; ++y) rightBlack += at(79, y) == black;
  EXPECT_GT(bottomBlack, 25);
  EXPECT_LT(bottomBlack, 55) << "patterned, not solid";
  EXPECT_GT(rightBlack, 5);
  EXPECT_LT(rightBlack, 14);
  EXPECT_EQ(other, 0);
}

TEST_F(CellViewTest, ColumnHeaderEdgesShowTheResizeCursor) {
  ProbeCellView* view = MakeGrid(5, 5, true);
  auto* header = dynamic_cast<VCellScrolledView*>(view->GetPane(1, 1)->GetTopView());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(view->RoleOf(header), 1);
  EXPECT_EQ(view->DoFindCursorInColHeader(header, 3 * 80 + 2, 5), kCursorColumnEdge);
  VClic over(3 * 80 + 2, 5);
  EXPECT_EQ(header->GetCursorID(over), kCursorColumnEdge) << "the header view asks the grid";
  VClic inCells(3 * 80 + 2, 5);
  EXPECT_EQ(view->GetCellArea(view->GetPane(1, 1))->GetCursorID(inCells), 0);
  EXPECT_EQ(view->DoFindCursorInColHeader(header, 3 * 80 + 20, 5), 0);
  EXPECT_EQ(view->DoFindCursorInColHeader(header, 5 * 80 - 2, 5), kCursorColumnEdge);
  view->SetLastColFills(true);
  EXPECT_EQ(view->DoFindCursorInColHeader(header, 5 * 80 - 2, 5), 0);
  EXPECT_EQ(view->DoFindCursorInRowHeader(nullptr, 5, 2 * 20 + 1), kCursorRowEdge);
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  view->SetZoom(2.0);
  view->GetSplitLimits(1, 1, left, top, right, bottom);
  EXPECT_EQ(top, 36) << "16 and the header, unscaled";
  EXPECT_EQ(left, 66);
}

TEST_F(CellViewTest, DraggingAColumnEdgeAtZoomTwoAnswersTheUnscaledWidth) {
  ProbeCellView* view = new ProbeCellView(fWindow, true, true, false, false, 5, 5, false, true, false);
  view->SetPosition(0, 0, 0);
  view->SetSize(400, 300, 0);
  view->SetColWidth(50, 1, 0);
  view->SetZoom(2.0);
  auto* header = dynamic_cast<VCellScrolledView*>(view->GetPane(1, 1)->GetTopView());
  ASSERT_NE(header, nullptr);
  sLONG sx = 0, sy = 0;
  view->GetScreenPosition(sx, sy);
  CellStepTracker tracker({{true, sx + 98 + 10, sy + 5}, {true, sx + 98 + 31, sy + 5}, {false, sx + 98 + 31, sy + 5}});
  VClic press(98, 5);
  sLONG column = 0, width = 0;
  ASSERT_TRUE(view->TrackColResize(header, press, column, width));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(width, 65);
  VClic twice(98, 5, false, 2);
  ASSERT_TRUE(view->TrackColResize(header, twice, column, width));
  EXPECT_EQ(width, -1) << "a double click on the edge";
  VClic inside(40, 5);
  EXPECT_FALSE(view->TrackColResize(header, inside, column, width));
}

TEST_F(CellViewTest, MovingTheCurrentCellRedrawsItsFrameInTheActivePaneOnly) {
  ProbeCellView* view = MakeGrid(5, 1000);
  ASSERT_TRUE(view->Split(true, 1, 120, false, false));
  ASSERT_EQ(view->GetPanes().size(), 2u);
  VOffscreenPainter painter(400, 300, 32);
  view->lent = &painter;
  view->SetSelectionVisible(true);
  view->SetCurrentCellVisible(true, false);
  view->SetActivePaneAt(1, 1);
  view->SelectCell(1, 1, 0, 1, 1, false);
  view->SelectCell(1, 2, 1, 1, 1, false);
  view->frames.clear();
  view->hilited.clear();
  view->MoveCurrentCell(1, 2);
  ASSERT_EQ(view->frames.size(), 2u) << "the old frame off and the new one on";
  EXPECT_EQ(view->frameOrigins[0], view->frameOrigins[1]) << "both in one pane";
  EXPECT_TRUE(view->hilited.empty());
  view->frames.clear();
  // Rows 5 to 8 show in the upper pane (rows 1-6) and in the lower one (row 7 on).
  view->SelectCellRange(VCellRange(2, 5, 3, 8), 0, 2, 5, 2);
  std::set<VCellScrolledView*> panes(view->hilited.begin(), view->hilited.end());
  EXPECT_EQ(panes.size(), 2u) << "the hilite changes in both panes";
  EXPECT_EQ(view->frames.size(), 2u) << "the frame moves in the active pane only";
  EXPECT_EQ(view->GetCurrentCol(), 2);
  view->lent = nullptr;
}

TEST(CellSelectionDragger, SmallAutoScrollStepsWaitAndModesFollowTheHeader) {
  EXPECT_EQ(VCellSelectionDragger::AutoScrollWait(0, 10), 9);
  EXPECT_EQ(VCellSelectionDragger::AutoScrollWait(0, 0), 10);
  EXPECT_EQ(VCellSelectionDragger::AutoScrollWait(0, 60), 0);
  EXPECT_EQ(VCellSelectionDragger::AdjustMode(8, 1), 5);
  EXPECT_EQ(VCellSelectionDragger::AdjustMode(9, 2), 3);
  EXPECT_EQ(VCellSelectionDragger::AdjustMode(7, 1), 0);
  EXPECT_EQ(VCellSelectionDragger::AdjustMode(4, 0), 4);
}

// ---- Splitters

TEST_F(CellViewTest, ALeafLaysItsSideViewsBarsAndCornersOut) {
  auto* splitter = new VViewSplitter(fWindow, true, true, false, false);
  // The Macintosh look's bars are 16 pixels thick.
  splitter->SetLookKind(1);
  splitter->ShowVerticalBar(false, false);
  splitter->ShowHorizontalBar(false, false);
  splitter->ShowVerticalBar(true, false);
  splitter->ShowHorizontalBar(true, false);
  splitter->SetPosition(0, 0, 0);
  splitter->SetSize(300, 200, 0);
  auto* content = new VScrolledView(splitter);
  splitter->SetContentView(content, false);
  splitter->SetTopView(new VFrame(splitter, 0, 0, 10, 20), false);
  splitter->SetLeftView(new VFrame(splitter, 0, 0, 40, 10), false);
  splitter->SetSideView(VViewSplitter::kTopLeftCorner, new VFrame(splitter, 0, 0, 1, 1), true, false);
  splitter->SetSideView(VViewSplitter::kTopRightCorner, new VFrame(splitter, 0, 0, 1, 1), true, true);
  const sLONG b = splitter->GetVerticalBar()->GetWidth();
  ASSERT_EQ(splitter->GetHorizontalBar()->GetHeight(), b);
  EXPECT_EQ(content->GetX(), 40);
  EXPECT_EQ(content->GetY(), 20);
  EXPECT_EQ(content->GetWidth(), 300 - b - 40);
  EXPECT_EQ(content->GetHeight(), 200 - b - 20);
  EXPECT_EQ(splitter->GetVerticalBar()->GetX(), 300 - b);
  EXPECT_EQ(splitter->GetVerticalBar()->GetHeight(), 200 - b + 1);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetY(), 200 - b);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetWidth(), 300 - b + 1);
  ASSERT_EQ(b, 16);
  EXPECT_EQ(content->GetWidth(), 244);
  EXPECT_EQ(content->GetHeight(), 164);
  EXPECT_EQ(splitter->GetVerticalBar()->GetWidth(), 16);
  EXPECT_EQ(splitter->GetVerticalBar()->GetHeight(), 185);
  EXPECT_EQ(splitter->GetVerticalBar()->GetY(), 0);
  EXPECT_EQ(splitter->GetVerticalBar()->GetX(), 284);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetWidth(), 285);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetHeight(), 16);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetX(), 0);
  EXPECT_EQ(splitter->GetHorizontalBar()->GetY(), 184);
  EXPECT_EQ(splitter->GetTopView()->GetX(), 40);
  EXPECT_EQ(splitter->GetTopView()->GetWidth(), 300 - b - 40);
  EXPECT_EQ(splitter->GetLeftView()->GetY(), 20);
  VFrame* corner = splitter->GetSideView(VViewSplitter::kTopLeftCorner);
  EXPECT_EQ(corner->GetWidth(), 40);
  EXPECT_EQ(corner->GetHeight(), 20);
  EXPECT_EQ(splitter->GetSideView(VViewSplitter::kTopRightCorner)->GetX(), -1000) << "parked: no right view";
  // With a right view, its corner sits where the right view meets the top view.
  splitter->SetRightView(new VFrame(splitter, 0, 0, 30, 10), true);
  VFrame* topRight = splitter->GetSideView(VViewSplitter::kTopRightCorner);
  EXPECT_EQ(topRight->GetX(), 300 - b - 30);
  EXPECT_EQ(topRight->GetY(), 0);
  EXPECT_EQ(topRight->GetWidth(), 30);
  EXPECT_EQ(splitter->GetRightView()->GetX(), topRight->GetX());
}

TEST_F(CellViewTest, HalvesSplitMoveGrowAndCollapse) {
  auto make = [&](sLONG width, sLONG height) {
    auto* splitter = new VViewSplitter(fWindow, false, false, false, false);
    splitter->SetPosition(0, 0, 0);
    splitter->SetSize(width, height, 0);
    auto* content = new VScrolledView(splitter);
    splitter->SetContentView(content, false);
    content->SetContentSize(1000, 1000, false, 0);
    splitter->Layout(0);
    return splitter;
  };
  VViewSplitter* stacked = make(300, 400);
  ASSERT_TRUE(stacked->Split(true, 100));
  EXPECT_EQ(stacked->GetFirstHalf()->GetHeight(), 100);
  EXPECT_EQ(stacked->GetSplitBar()->GetY(), 100);
  EXPECT_EQ(stacked->GetSecondHalf()->GetY(), 105);
  EXPECT_EQ(stacked->GetSecondHalf()->GetHeight(), 295);
  sLONG x = 0, y = 0;
  stacked->GetSecondHalf()->GetScrolledView()->GetScrollPosition(x, y);
  EXPECT_EQ(y, 100) << "the lower half keeps showing what it showed";
  VViewSplitter* small = make(300, 300);
  small->SetSplitMinimums(-1, 150);
  EXPECT_FALSE(small->Split(true, 100));
  small->SetSplitMinimums(-1, 120);
  ASSERT_TRUE(small->Split(true, 50));
  EXPECT_EQ(small->GetFirstHalf()->GetHeight(), 120);
  VViewSplitter* growing = make(300, 205);
  ASSERT_TRUE(growing->Split(true, 100));
  growing->SetSize(300, 305, 0);
  EXPECT_EQ(growing->GetFirstHalf()->GetHeight(), 148);
  EXPECT_EQ(growing->GetSecondHalf()->GetHeight(), 152);
  VViewSplitter* sideBySide = make(300, 200);
  ASSERT_TRUE(sideBySide->Split(false, 40));
  VScrolledView* kept = sideBySide->GetSecondHalf()->GetScrolledView();
  sideBySide->MoveBarBy(-30);
  EXPECT_FALSE(sideBySide->IsSplit()) << "a half below 16 pixels goes";
  EXPECT_EQ(sideBySide->GetScrolledView(), kept);
  EXPECT_EQ(kept->GetParent(), sideBySide);
  EXPECT_EQ(kept->GetWidth(), 300);
}

TEST_F(CellViewTest, PaneSplitsKeepTheGridWholeAndTheFarFramesStay) {
  ProbeCellView* view = MakeGrid(26, 1000, true, true);
  ASSERT_TRUE(view->Split(false, 1, 100, false, false));
  EXPECT_EQ(view->GetColumnCount(), 2);
  EXPECT_EQ(view->GetPane(1, 1)->GetWidth(), 100);
  EXPECT_EQ(view->GetPane(2, 1)->GetX(), 105);
  EXPECT_EQ(view->GetPane(2, 1)->GetWidth(), 400 - 105);
  EXPECT_NE(view->GetPane(1, 1)->GetLeftView(), nullptr) << "the row header stays in the first column";
  EXPECT_EQ(view->GetPane(2, 1)->GetLeftView(), nullptr);
  EXPECT_NE(view->GetPane(2, 1)->GetTopView(), nullptr) << "both columns have column letters";
  ASSERT_TRUE(view->Split(true, 1, 120, false, false));
  EXPECT_EQ(view->GetRowCount(), 2);
  EXPECT_NE(view->GetPane(1, 2)->GetBottomView(), nullptr) << "footers along the last row";
  EXPECT_EQ(view->GetPane(1, 1)->GetBottomView(), nullptr);
  // Removing the last row keeps its footers in the row that remains.
  view->UnSplit(true, 1);
  EXPECT_EQ(view->GetRowCount(), 1);
  EXPECT_NE(view->GetPane(1, 1)->GetBottomView(), nullptr);
  EXPECT_NE(view->GetPane(1, 1)->GetTopView(), nullptr);
  EXPECT_TRUE(view->IsColFootersVisible());
  // A column can be no wider than it and its neighbour together.
  view->SetColumnWidth(1, 10000);
  EXPECT_EQ(view->GetPane(1, 1)->GetWidth() + view->GetPane(2, 1)->GetWidth() + 5, 400);
  EXPECT_GE(view->GetPane(2, 1)->GetWidth(), 0);
}

TEST_F(CellViewTest, DraggingARowBarDownNotifiesItsPlaceAndDistance) {
  ProbeCellView* view = MakeGrid(5, 1000);
  ASSERT_TRUE(view->Split(true, 1, 100, false, false));
  VMultiSplitBar* bar = view->GetSplitBar();
  ASSERT_EQ(bar->GetRowSplit(1), 100);
  EXPECT_EQ(bar->RowBarAt(5, 100), 100);
  EXPECT_EQ(bar->RowBarAt(5, 105), 100);
  EXPECT_EQ(bar->RowBarAt(5, 106), 0);
  sLONG sx = 0, sy = 0;
  bar->GetScreenPosition(sx, sy);
  CellStepTracker tracker({{true, sx + 10, sy + 102 + 12}, {true, sx + 10, sy + 102 + 30}, {false, sx + 10, sy + 102 + 30}});
  VClic press(10, 102);
  ASSERT_TRUE(bar->MouseDown(press));
  ASSERT_EQ(view->barData.size(), 1u);
  EXPECT_EQ(view->barData[0], 30 - 100 * 65536);
  EXPECT_EQ(bar->GetRowSplit(1), 130) << "the bar moved";
  EXPECT_EQ(view->GetPane(1, 2)->GetY(), 135);
}

// ---- In a toolbox window shown by the window server

namespace {

// A coloured frame that sits in a cell.
class SwatchFrame : public VFrame {
 public:
  SwatchFrame(VView* parent, uBYTE green) : VFrame(parent, 0, 0, 10, 10), fGreen(green) {}
  void Draw(VPainter& painter) override {
    painter.SetFillRGB3(220, fGreen, 40);
    painter.FillRect(2, 2, fWidth - 4, fHeight - 4);
  }
  VFrame* Clone(VView* parent, VPainter*) override { return new SwatchFrame(parent, fGreen); }

 private:
  uBYTE fGreen;
};

// The grid as an editor uses it: presses select (Shift extends, Control adds), a header edge
// sizes its column, and column 2 holds a frame in each of its first rows.
class EditorGrid : public ProbeCellView {
 public:
  EditorGrid(VView* parent, sLONG rows) : ProbeCellView(parent, true, true, true, true, 26, rows, true, true, true) {
    SetCellSelectionMode(9);
    SetSelectionVisible(true);
    SetCurrentCellVisible(true, false);
  }
  void DoClicInCell(VCellScrolledView* view, sLONG, sLONG, VClic& click) override { TrackSelection(view, click, false); }
  void DoClicInRowHeader(VCellScrolledView* view, sLONG, sLONG, VClic& click) override {
    TrackSelection(view, click, false);
  }
  void DoClicInColHeader(VCellScrolledView* view, sLONG, sLONG, VClic& click) override {
    sLONG column = 0, width = 0;
    if (TrackColResize(view, click, column, width)) SetColWidth(width, column, 2);
    else TrackSelection(view, click, false);
  }
};

class HostedGridTest : public OneWindowToolboxTest {
 protected:
  void SetUp() override {
    MakeDrawingTables();
    ToolboxTest::SetUp();
    CreateLookHandlers();
    fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
    fWindow->SetPosition(50, 60, 0);
    fWindow->SetSize(420, 320, 0);
    fGrid = new EditorGrid(fWindow, 1000000);
    fGrid->SetPosition(0, 0, 0);
    fGrid->SetSize(420, 320, 0);
    for (sLONG row = 1; row <= 30; ++row) fGrid->SetCellFrameInPanes(2, row, new SwatchFrame(fWindow, uBYTE(row * 5)), false, true, 0);
    fWindow->SetVisible(true);
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 40; ++i)
      if (VWindow::ProcessPendingEvents(0) == 0 && !nexa::VApplication::ProcessWindowEvents(0)) break;
  }
  nexa::VColor Pixel(sLONG x, sLONG y) { return Host().GetBackSurface()->GetPixelColor(x, y); }
  VCellScrolledView* Cells(sLONG column = 1, sLONG row = 1) { return fGrid->GetCellArea(fGrid->GetPane(column, row)); }
  // A point of the window over a grid cell of the pane's cell area.
  void WindowPoint(VCellScrolledView* area, sLONG gridX, sLONG gridY, sLONG& x, sLONG& y) {
    sLONG wx = 0, wy = 0, ox = 0, oy = 0;
    area->GetWindowPosition(wx, wy);
    area->GetScrollPosition(ox, oy);
    x = wx + gridX - ox, y = wy + gridY - oy;
  }
  void Drag(sLONG x1, sLONG y1, sLONG x2, sLONG y2, uLONG modifiers = 0, int steps = 4) {
    const nexa::WindowID native = Host().GetNativeWindow();
    fServer.InjectMouseButton(native, x1, y1, nexa::kWSButtonLeft, true, modifiers);
    for (int i = 1; i <= steps; ++i) fServer.InjectMouseMove(native, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    fServer.InjectMouseButton(native, x2, y2, nexa::kWSButtonLeft, false, modifiers);
    Pump();
  }

  nexa::VHeadlessWindowServer fServer{800, 600};
  StWindowServer fInstalled{&fServer};
  EditorGrid* fGrid = nullptr;
};

}  // namespace

TEST_F(HostedGridTest, TheGridDrawsItsHeadersCellsAndFramesInPlace) {
  ASSERT_FALSE(Host().IsNull());
  ASSERT_NE(Host().GetBackSurface(), nullptr);
  sLONG x = 0, y = 0;
  WindowPoint(Cells(), 40, 10, x, y);
  EXPECT_EQ(Pixel(x, y), nexa::VColor(255, 255, 255)) << "cell A1 is white";
  WindowPoint(Cells(), 80 + 40, 20 * 4 + 10, x, y);
  EXPECT_EQ(Pixel(x, y), nexa::VColor(220, 25, 40)) << "the frame of cell B5";
  WindowPoint(Cells(), 80 + 40, 20 * 40 + 10, x, y);
  WindowPoint(Cells(), 80 + 40, 20 * 12 + 10, x, y);
  EXPECT_EQ(Pixel(x, y), nexa::VColor(220, 65, 40)) << "the frame of cell B13";
  EXPECT_EQ(Cells()->GetContentHeight(), 20 * 1000000);
  EXPECT_EQ(Cells()->GetChildren().size(), 30u);
}

TEST_F(HostedGridTest, ARangeFrameThreeThickInvertsFromTwoOutsideToOneInside) {
  // Drawn on a bitmap of the window's size: the window's own pixels come only from its updates.
  VOffscreenPainter painter(420, 320, 32);
  painter.SetFillRGB3(255, 255, 255);
  painter.FillRect(0, 0, 420, 320);
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  WindowPoint(Cells(), 80, 20, left, top);  // cell B2 spans x 80..159, y 20..39
  WindowPoint(Cells(), 160, 40, right, bottom);
  fGrid->DrawRangeFrame(&painter, VCellRange(2, 2, 2, 2), 3, true);
  auto inverted = [&](sLONG x, sLONG y) { return win32::GetPixel(painter.GetDC(), x, y) != win32::RGB(255, 255, 255); };
  const sLONG middle = top + 10;
  for (sLONG d = -4; d <= 3; ++d) {
    EXPECT_EQ(inverted(left + d, middle), d >= -2 && d <= 0) << "x " << d << " from the left edge";
    EXPECT_EQ(inverted(right - 1 - d, middle), d >= -2 && d <= 0) << "x " << d << " from the right edge";
    EXPECT_EQ(inverted(left + 40, top + d), d >= -2 && d <= 0) << "y " << d << " from the top edge";
  }
  fGrid->DrawRangeFrame(&painter, VCellRange(2, 2, 2, 2), 3, true);
  for (sLONG d = -4; d <= 3; ++d) EXPECT_FALSE(inverted(left + d, middle)) << "twice removes it";
}

TEST_F(HostedGridTest, TheMouseSplitsSelectsPastTheEdgeExtendsSizesAndScrolls) {
  VCellScrolledView* cells = Cells();
  // The split area at the top of the vertical scroll bar, dragged 150 pixels down.
  VSplitArea* area = fGrid->GetPane(1, 1)->GetVerticalSplitArea();
  ASSERT_NE(area, nullptr);
  sLONG ax = 0, ay = 0;
  area->GetWindowPosition(ax, ay);
  Drag(ax + 3, ay + 2, ax + 3, ay + 150);
  ASSERT_EQ(fGrid->GetRowCount(), 2) << "two panes, one above the other";
  cells = Cells(1, 2);
  // A press in B2 of the lower pane dragged past its bottom: the pane scrolls and the selection
  // follows.
  sLONG x = 0, y = 0;
  WindowPoint(cells, 80 + 10, 20 + 10, x, y);
  sLONG wx = 0, wy = 0;
  cells->GetWindowPosition(wx, wy);
  const sLONG below = wy + cells->GetHeight() + 20;
  Drag(x, y, x + 80, below, 0, 12);
  sLONG ox = 0, oy = 0;
  cells->GetScrollPosition(ox, oy);
  EXPECT_GT(oy, 0) << "auto-scrolled";
  ASSERT_EQ(fGrid->GetSelection().GetCount(), 1);
  const VCellRange dragged = *fGrid->GetSelection().GetFirst();
  EXPECT_EQ(dragged.fLeft, 2);
  EXPECT_EQ(dragged.fRight, 3);
  EXPECT_GT(dragged.fBottom, cells->GetHeight() / 20);
  EXPECT_EQ(fGrid->GetCurrentCol(), 2);
  // Shift-click extends from the current cell.
  WindowPoint(cells, 4 * 80 + 10, oy + 10, x, y);
  fServer.InjectClick(Host().GetNativeWindow(), x, y, nexa::kWSButtonLeft, 1, nexa::kWSModShift);
  Pump();
  ASSERT_EQ(fGrid->GetSelection().GetCount(), 1);
  EXPECT_EQ(fGrid->GetSelection().GetFirst()->fRight, 5);
  // The edge between columns A and B in the upper pane's header, dragged 30 pixels right.
  auto* header = dynamic_cast<VCellScrolledView*>(fGrid->GetPane(1, 1)->GetTopView());
  ASSERT_NE(header, nullptr);
  sLONG hx = 0, hy = 0;
  header->GetWindowPosition(hx, hy);
  Drag(hx + 79, hy + 8, hx + 109, hy + 8);
  EXPECT_EQ(fGrid->GetColWidth(1, false), 110);
  // The wheel scrolls the lower pane's row; the upper one keeps its place.
  sLONG upperBefore = 0, ignored = 0;
  Cells(1, 1)->GetScrollPosition(ignored, upperBefore);
  cells->GetScrollPosition(ignored, oy);
  fServer.InjectWheel(Host().GetNativeWindow(), wx + 50, wy + 30, 2);
  Pump();
  sLONG after = 0, upperAfter = 0;
  cells->GetScrollPosition(ignored, after);
  Cells(1, 1)->GetScrollPosition(ignored, upperAfter);
  EXPECT_EQ(after, oy + 2 * 60) << "two notches of 48 pixels, each in whole rows";
  EXPECT_EQ(upperAfter, upperBefore);
}

// ---- The same play under X11 and headless

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/winsys/VX11WindowServer.h"

namespace {

// The grid's window played on a window server: a split dragged out, a selection dragged past
// the bottom, a Shift-click, a column resized and the wheel; a copy of the window's pixels at the
// end (null when the window never showed).
nexa::VDrawSurface* PlayGrid(nexa::IWindowServer& server, const std::function<bool(const std::function<bool()>&)>& pumpUntil) {
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  window->SetPosition(50, 60, 0);
  window->SetSize(420, 320, 0);
  auto* grid = new EditorGrid(window, 1000000);
  grid->SetPosition(0, 0, 0);
  grid->SetSize(420, 320, 0);
  for (sLONG row = 1; row <= 30; ++row) grid->SetCellFrameInPanes(2, row, new SwatchFrame(window, uBYTE(row * 5)), false, true, 0);
  window->SetVisible(true);
  struct Closer {
    VWindow* window;
    ~Closer() { delete window; }
  } closer{window};
  nexa::VWindow host = nexa::VWindow::FindByNativeWindow(window->GetToolboxWindow()->hostWindow);
  if (host.IsNull()) return nullptr;
  const nexa::WindowID native = host.GetNativeWindow();
  pumpUntil([&] { return host.GetBackSurface() && host.GetInvalidRegion().IsEmpty(); });
  auto drag = [&](sLONG x1, sLONG y1, sLONG x2, sLONG y2, int steps) {
    server.InjectMouseButton(native, x1, y1, nexa::kWSButtonLeft, true, 0);
    for (int i = 1; i <= steps; ++i) server.InjectMouseMove(native, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    server.InjectMouseButton(native, x2, y2, nexa::kWSButtonLeft, false, 0);
  };
  sLONG ax = 0, ay = 0;
  grid->GetPane(1, 1)->GetVerticalSplitArea()->GetWindowPosition(ax, ay);
  drag(ax + 3, ay + 2, ax + 3, ay + 150, 4);
  EXPECT_TRUE(pumpUntil([&] { return grid->GetRowCount() == 2; }));
  if (grid->GetRowCount() != 2) return nullptr;
  VCellScrolledView* lower = grid->GetCellArea(grid->GetPane(1, 2));
  sLONG wx = 0, wy = 0, ox = 0, oy = 0;
  lower->GetWindowPosition(wx, wy);
  lower->GetScrollPosition(ox, oy);
  drag(wx + 90, wy + 30 - (oy % 20), wx + 170, wy + lower->GetHeight() + 20, 12);
  EXPECT_TRUE(pumpUntil([&] {
    sLONG x = 0, y = 0;
    lower->GetScrollPosition(x, y);
    return y > oy && grid->GetSelection().GetCount() == 1 && grid->GetSelection().GetFirst()->fRight == 3;
  }));
  lower->GetScrollPosition(ox, oy);
  server.InjectClick(native, wx + 4 * 80 + 10, wy + 10, nexa::kWSButtonLeft, 1, nexa::kWSModShift);
  EXPECT_TRUE(pumpUntil([&] { return grid->GetSelection().GetCount() == 1 && grid->GetSelection().GetFirst()->fRight == 5; }));
  auto* header = grid->GetPane(1, 1)->GetTopView();
  sLONG hx = 0, hy = 0;
  header->GetWindowPosition(hx, hy);
  drag(hx + 79, hy + 8, hx + 109, hy + 8, 4);
  EXPECT_TRUE(pumpUntil([&] { return grid->GetColWidth(1, false) == 110; }));
  server.InjectWheel(native, wx + 50, wy + 30, 2);
  EXPECT_TRUE(pumpUntil([&] {
    sLONG x = 0, y = 0;
    lower->GetScrollPosition(x, y);
    return y == oy + 120;
  }));
  host.Invalidate();
  pumpUntil([&] { return host.GetInvalidRegion().IsEmpty(); });
  return nexa::VDrawSurface::CreateCopy(*host.GetBackSurface());
}

class X11GridTest : public X11ToolboxTest {
 protected:
  bool PumpUntil(const std::function<bool()>& done, int milliseconds = 4000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      VWindow::ProcessPendingEvents(20);
      nexa::VApplication::ProcessWindowEvents(0);
    }
    return true;
  }
};

}  // namespace

TEST_F(HostedGridTest, ThePlayedGridEndsOnTheSamePixelsEachTime) {
  delete fWindow;
  fWindow = nullptr;
  auto pump = [this](const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) Pump();
    return done();
  };
  nexa::VRefPtr<nexa::VDrawSurface> first = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlayGrid(fServer, pump));
  nexa::VRefPtr<nexa::VDrawSurface> second = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlayGrid(fServer, pump));
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*first, *second, 0), 0);
}

TEST_F(X11GridTest, X11TheGridEndsOnThePixelsItHasHeadless) {
  auto pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };
  nexa::VRefPtr<nexa::VDrawSurface> underX11 = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlayGrid(*fDisplay, pump));
  ASSERT_TRUE(underX11);
  nexa::VHeadlessWindowServer headless(800, 600);
  nexa::VRefPtr<nexa::VDrawSurface> shown;
  {
    StWindowServer installed(&headless);
    shown = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(PlayGrid(headless, pump));
    nexa::VWindowMgr::Get()->CloseAll();
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(nexa::VDrawSurface::CountDifferentPixels(*underX11, *shown, 0), 0);
}

TEST_F(CellViewTest, NextAndPreviousCellsWalkTheSelectionOrTheGrid) {
  ProbeCellView* view = MakeGrid(4, 3);
  view->SetCellSelectionMode(9);
  view->SetColVisible(4, false, 0);
  view->GotoPreviousCell(true, false, true, 0);
  EXPECT_EQ(RangeText(view->GetSelection()), "3,3,3,3") << "the last shown cell";
  EXPECT_EQ(view->GetCurrentCol(), 3);
  // The selection is the current cell alone: the walk covers the grid, wrapping at its ends.
  view->GotoNextCell(true, false, true, 0);
  EXPECT_EQ(view->GetCurrentCol(), 1);
  EXPECT_EQ(view->GetCurrentRow(), 1);
  view->GotoNextCell(false, false, true, 0);
  EXPECT_EQ(view->GetCurrentRow(), 2);
  // Inside a block the walk stays in it and goes on to the next range.
  view->SelectBlock(2, 2, 1, 2, 0, 2, 1, false);
  view->SelectCell(1, 3, 1, 2, 1, false);
  const std::pair<sLONG, sLONG> along[] = {{3, 1}, {2, 2}, {3, 2}, {1, 3}, {2, 1}};
  for (const auto& [column, row] : along) {
    view->GotoNextCell(true, false, true, 0);
    EXPECT_EQ(view->GetCurrentCol(), column);
    EXPECT_EQ(view->GetCurrentRow(), row);
  }
  EXPECT_EQ(view->GetSelection().GetCount(), 2) << "the walk keeps the selection";
  view->GotoPreviousCell(true, false, true, 0);
  EXPECT_EQ(view->GetCurrentCol(), 1);
  EXPECT_EQ(view->GetCurrentRow(), 3);
  EXPECT_EQ(view->GetFirstSelectedCol(), 1);
  EXPECT_EQ(view->GetLastSelectedRow(), 3);
  bool left = false, right = false, top = false, bottom = false;
  EXPECT_TRUE(view->GetCellEdges(3, 2, VCellRange(2, 1, 3, 2), left, right, top, bottom));
  EXPECT_FALSE(left);
  EXPECT_TRUE(right);
  EXPECT_FALSE(top);
  EXPECT_TRUE(bottom);
}

TEST_F(CellViewTest, FramesLiveInOneCellAndLeaveItWithTheirPane) {
  ProbeCellView* view = MakeGrid(5, 20, true);
  VCellScrolledView* area = view->GetCellArea(view->GetPane(1, 1));
  auto* frame = new VFrame(area, 0, 0, 5, 5);
  view->SetCellFrame(area, 3, 4, frame, true, 0);
  EXPECT_EQ(frame->GetX(), 160);
  EXPECT_EQ(frame->GetY(), 60);
  EXPECT_EQ(frame->GetWidth(), 80);
  EXPECT_EQ(view->GetCellFrame(3, 4, area), frame);
  sLONG column = 0, row = 0;
  view->FindCellOfFrame(frame, column, row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 4);
  // Placed again elsewhere it leaves the first cell, whose record goes.
  view->SetCellFrame(area, 5, 6, frame, true, 0);
  EXPECT_EQ(view->GetCell(3, 4), nullptr);
  EXPECT_EQ(view->CountColRecords(), 1);
  // The column grows: the frame follows.
  view->SetColWidth(100, 4, 0);
  EXPECT_EQ(frame->GetX(), 4 * 80 + 20);
  sLONG at = 6;
  EXPECT_EQ(view->GetCellLeftOf(at, 6), view->GetCell(5, 6)) << "column 6 looks left to column 5";
  EXPECT_EQ(at, 5);
  // A frame in a column header.
  auto* header = dynamic_cast<VCellScrolledView*>(view->GetPane(1, 1)->GetTopView());
  auto* title = new VFrame(header, 0, 0, 5, 5);
  view->SetColHeaderFrameInPanes(2, title, true);
  EXPECT_EQ(view->GetColHeaderFrame(2, header), title);
  EXPECT_EQ(title->GetX(), 80);
  EXPECT_EQ(title->GetHeight(), 20);
  // Deleting the frame takes it out of its cell, and the cell and record go.
  delete frame;
  EXPECT_EQ(view->GetCell(5, 6), nullptr);
  view->SetColWidth(-1, 4, 0);
  delete title;
  EXPECT_EQ(view->CountColRecords(), 0);
}

namespace {
// Counts the passes and cells the grid is asked to paint.
class CountingCellView : public ProbeCellView {
 public:
  using ProbeCellView::ProbeCellView;
  void DoPaintCellPrepare(VPainter& painter, VRegion* region, VSplittedPane* pane, sLONG x, sLONG y, sLONG width,
                          sLONG height, sLONG pass, bool scaled) override {
    ++prepares;
    ProbeCellView::DoPaintCellPrepare(painter, region, pane, x, y, width, height, pass, scaled);
  }
  void DoPaintCell(VPainter&, VRegion*, VSplittedPane*, sLONG column, sLONG row, sLONG, sLONG, sLONG, sLONG, bool, sLONG,
                   bool) override {
    cells.push_back({column, row});
  }
  void DoHiliteSelection(VCellScrolledView*, const VCellRangeList&, VPainter&, VRegion&) override { ++hilites; }
  int prepares = 0;
  int hilites = 0;
  std::vector<std::pair<sLONG, sLONG>> cells;
};
}  // namespace

TEST_F(CellViewTest, PanesPaintTheirShownCellsInPassesAndGhostRowsBelow) {
  auto* empty = new CountingCellView(fWindow, true, true, false, false, 0, 0, false, false, false);
  empty->SetSize(400, 300, 0);
  VOffscreenPainter painter(400, 300, 32);
  VCellScrolledView* area = empty->GetCellArea(empty->GetPane(1, 1));
  area->DrawCells(painter, nullptr);
  EXPECT_EQ(empty->prepares, 1) << "the pass runs";
  EXPECT_TRUE(empty->cells.empty()) << "no cell in an empty grid";
  EXPECT_EQ(empty->GetColLeft(1, true), 0);
  auto* grid = new CountingCellView(fWindow, true, true, false, false, 3, 2, false, false, false);
  grid->SetSize(400, 300, 0);
  area = grid->GetCellArea(grid->GetPane(1, 1));
  area->DrawCells(painter, nullptr);
  EXPECT_EQ(grid->cells.size(), 6u);
  grid->cells.clear();
  grid->SetDrawGhostRows(true);
  area->DrawCells(painter, nullptr);
  EXPECT_GT(grid->cells.size(), 6u + 3u * 10u) << "default rows fill the pane below the last one";
  EXPECT_EQ(grid->cells.back().second, sLONG(grid->cells.size() / 3)) << "row numbers go on past the count";
  // Two passes: the selection is hilited once, after the second.
  grid->SetDrawGhostRows(false);
  grid->SetPaintPasses(2, 1, 1);
  grid->SetSelectionVisible(true);
  grid->SelectCell(1, 1, 0, 1, 1, false);
  grid->cells.clear();
  grid->prepares = grid->hilites = 0;
  area->DrawCells(painter, nullptr);
  EXPECT_EQ(grid->prepares, 2);
  EXPECT_EQ(grid->cells.size(), 6u) << "cells in the first pass only";
  EXPECT_EQ(grid->hilites, 1);
}

TEST_F(CellViewTest, ControlDraggingInModeTenRemovesFromTheSelectionItStartedWith) {
  ProbeCellView* view = MakeGrid(6, 20);
  view->SetCellSelectionMode(10);
  view->SelectBlock(1, 4, 1, 4, 0, 1, 1, false);
  VCellScrolledView* area = view->GetCellArea(view->GetPane(1, 1));
  sLONG sx = 0, sy = 0;
  area->GetScreenPosition(sx, sy);
  // Pressed in B2 with Control, dragged to C3.
  CellStepTracker tracker({{true, sx + 80 + 10, sy + 20 + 10}, {true, sx + 2 * 80 + 10, sy + 2 * 20 + 10},
                           {false, sx + 2 * 80 + 10, sy + 2 * 20 + 10}});
  VClic press(80 + 10, 20 + 10);
  press.fCommand = true;
  view->TrackSelection(area, press, false);
  EXPECT_FALSE(view->IsCellSelected(2, 2));
  EXPECT_FALSE(view->IsCellSelected(3, 3));
  EXPECT_FALSE(view->IsCellSelected(2, 3));
  EXPECT_TRUE(view->IsCellSelected(1, 1));
  EXPECT_TRUE(view->IsCellSelected(4, 4));
  // In mode 9 the same press adds instead.
  view->SetCellSelectionMode(9);
  view->SelectBlock(1, 4, 1, 4, 0, 1, 1, false);
  CellStepTracker again({{false, sx + 80 + 10, sy + 20 + 10}});
  view->TrackSelection(area, press, false);
  EXPECT_TRUE(view->IsCellSelected(2, 2));
  EXPECT_TRUE(view->IsRangeSelected(VCellRange(1, 1, 4, 4)));
}
