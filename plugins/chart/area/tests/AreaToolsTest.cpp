#include <gtest/gtest.h>

#include "plugins/chart/area/AreaTools.h"

using namespace qzchart;

TEST(AreaTools, ClicksCloseInPlaceAndTimeAreDoubleThenTripleThenSingle) {
  struct Case {
    int16_t dh;
    uint32_t dt;
    bool expectDouble;
  };
  // 4 pixels apart within the interval is close, 5 is not, nor a click after the interval.
  for (const Case& c : {Case{4, 10, true}, Case{5, 10, false}, Case{0, 30, true}, Case{0, 31, false}}) {
    ClickState s;
    NoteClick(s, 100, 50, 50, 30);
    NoteClick(s, 100 + c.dt, 50, int16_t(50 + c.dh), 30);
    EXPECT_EQ(s.doubleClick, c.expectDouble) << c.dh << " " << c.dt;
  }
  ClickState s;
  std::vector<std::pair<bool, bool>> seen;
  for (uint32_t i = 0; i < 6; ++i) {
    NoteClick(s, 100 + i * 5, 20, 20, 30);
    seen.emplace_back(s.doubleClick, s.tripleClick);
  }
  const std::vector<std::pair<bool, bool>> expected{{false, false}, {true, false}, {false, true},
                                                    {false, false}, {true, false}, {false, true}};
  EXPECT_EQ(seen, expected);
}

TEST(AreaTools, TheGridRoundsHalfAStepTowardTheOrigin) {
  EXPECT_EQ(RoundToGrid(512, 1024), 0);
  EXPECT_EQ(RoundToGrid(-512, 1024), 0);
  EXPECT_EQ(RoundToGrid(513, 1024), 1024);
  EXPECT_EQ(RoundToGrid(1536, 1024), 1024);
  EXPECT_EQ(RoundToGrid(-1537, 1024), -2048);
  int32_t h = 10000 + 512, v = 20000 - 512;
  SnapToGrid(true, 1024, 10000, 20000, h, v);
  EXPECT_EQ(h, 10000);
  EXPECT_EQ(v, 20000);
  h = 777;
  SnapToGrid(false, 1024, 0, 0, h, v);
  EXPECT_EQ(h, 777);
}

TEST(AreaTools, ShiftSnapsALineToTheDiagonalOrTheAxes) {
  // 30 degrees from the horizontal: onto the diagonal; 20 degrees: onto the horizontal.
  int32_t h = 100000, v = 57735;
  ConstrainTo45(0, 0, h, v);
  EXPECT_EQ(h, 100000);
  EXPECT_EQ(v, 100000);
  h = 100000;
  v = -36397;
  ConstrainTo45(0, 0, h, v);
  EXPECT_EQ(h, 100000);
  EXPECT_EQ(v, 0);
  h = 1000;
  v = 50000;
  ConstrainTo45(0, 0, h, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 50000);
}

TEST(AreaTools, ABoxIsCutAtTheSizeLimitAndLocksKeepItsSides) {
  const DocRect box = BoxFromDrag({0, 0}, {-9000000, 9000000}, false, false, false, {});
  EXPECT_EQ(box, (DocRect{0, 0, -kSizeLimit, kSizeLimit}));
  const DocRect square = BoxFromDrag({0, 0}, {-1024, 4096}, true, false, false, {});
  EXPECT_EQ(square, (DocRect{0, 0, -4096, 4096}));
  const DocRect locked = BoxFromDrag({0, 0}, {-8192, 4096}, false, false, true, DocRect{0, 0, -2048, 2048});
  EXPECT_EQ(locked, (DocRect{0, 0, -2048, 4096}));
  EXPECT_TRUE(WithinSizeLimit({0, 0, 0, 0}, {0, kSizeLimit}));
  EXPECT_FALSE(WithinSizeLimit({0, 0, 0, 0}, {0, kSizeLimit + 1}));
}

TEST(AreaTools, ALeftHandleDraggedPastTheRightEdgeFlips) {
  bool capped = false;
  const DocRect r = ResizedRect({10240, 0, 0, 10240}, 2, 0, 15360, 0, capped);
  EXPECT_EQ(r, (DocRect{10240, 10240, 0, 15360}));
  EXPECT_FALSE(capped);
  ResizedRect({10240, 0, 0, 10240}, 8, 0, kSizeLimit, 0, capped);
  EXPECT_TRUE(capped);
}

TEST(AreaTools, ASnappedDragOfOneAndAHalfStepsMovesOneStep) {
  const MoveDrag m{0, 0, 0, 10240, 10240, 10240, {1 << 24, -(1 << 24), -(1 << 24), 1 << 24}, true, 10240, 0, 0};
  const DocRect r = MovedRect(m, {0, 14336}, false);  // 1.4 steps right
  EXPECT_EQ(r[1], 10240);
  EXPECT_EQ(r[3], 20480);
  // Held by the limits: the block stops at the right edge.
  const MoveDrag held{0, 0, 0, 10240, 10240, 10240, {10240, 0, 0, 15360}, false, 1024, 0, 0};
  EXPECT_EQ(MovedRect(held, {0, 40960}, false)[3], 15360);
}

TEST(AreaTools, ToolButtonsAndTheirHits) {
  const auto rects = ToolButtonRects({0, 0, 200, 400}, false);
  EXPECT_EQ(rects[0], (vuzorere::QDRect{3, 7, 24, 28}));
  EXPECT_EQ(rects[1].left, 36);  // 8 more before button 1
  EXPECT_EQ(rects[2].left, 57);
  std::array<uint8_t, 7> enabled{1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ToolButtonAt(rects, enabled, {10, 60}), 2);
  enabled[2] = 0;
  EXPECT_EQ(ToolButtonAt(rects, enabled, {10, 60}), -1);
  EXPECT_EQ(ToolButtonAt(rects, enabled, {10, 2}), -1);
  EXPECT_EQ(ToolButtonRects({0, 0, 200, 400}, true)[0].left, 41);
  EXPECT_EQ(ToolOf(3).creationMode, 1);
  EXPECT_EQ(ToolOf(6).lineOrPolygon, 1);
}

TEST(AreaTools, TheRubberBandsPatternsMoveUpARowEach) {
  const auto& p = MarchingAntsPatterns();
  EXPECT_EQ(p[0].rows[0], 0xF8);
  for (size_t i = 1; i < 8; ++i)
    for (int r = 0; r < 8; ++r) EXPECT_EQ(p[i].rows[r], p[i - 1].rows[(r + 1) & 7]) << i;
}

TEST(AreaTools, RulerLabelsGoEvery100WhereFiftyPointsAreUnder24Pixels) {
  ChartView view;
  EXPECT_EQ(RulerStepsAt(view).label, 50);
  view.SetScale(kFixedOne / 4);  // 50 points are 12.5 pixels, 100 are 25
  const RulerSteps s = RulerStepsAt(view);
  EXPECT_EQ(s.label, 100);
  EXPECT_EQ(s.tick, 102400);
  view.SetScale(kFixedOne / 5);  // 100 points are 20 pixels
  EXPECT_EQ(RulerStepsAt(view).label, 200);
}
