// The legacy grid: cell ranges and their lists, cell names, rows and columns kept sparse, the
// selection, the drawing of cells, sizing and selecting with the mouse, and the splitters.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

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
    frames.push_back({column, row});
    VCellView::DoHiliteCurrentCell(painter, column, row, rect);
  }
  void DoHiliteSelection(VCellScrolledView* view, const VCellRangeList& ranges, VPainter& painter,
                         VRegion& region) override {
    hilited.push_back(view);
    VCellView::DoHiliteSelection(view, ranges, painter, region);
  }
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override {
    if (message == kMsgMultiBarDragged) barData.push_back(MessageValue(data));
    return VCellView::Notify(sender, message, data);
  }
  std::vector<std::pair<sLONG, sLONG>> frames;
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

class CellViewTest : public ToolboxTest {
 protected:
  void SetUp() override {
    // The patterns' and looks' tables, made once a run, are there before the test counts blocks.
    CreateLookHandlers();
    {
      VOffscreenPainter warm(8, 8, 32);
      view_warm(warm);
    }
    DeleteLookHandlers();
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
  if (b == 16) {
    EXPECT_EQ(content->GetWidth(), 244);
    EXPECT_EQ(content->GetHeight(), 164);
    EXPECT_EQ(splitter->GetVerticalBar()->GetHeight(), 185);
    EXPECT_EQ(splitter->GetHorizontalBar()->GetWidth(), 285);
  }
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
