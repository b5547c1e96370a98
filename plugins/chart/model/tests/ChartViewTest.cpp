#include <gtest/gtest.h>

#include "plugins/chart/model/ChartView.h"

using namespace qzchart;

namespace {

ChartView Letter() {
  ChartView v;
  v.extent = {396 * 1024, -306 * 1024, -396 * 1024, 306 * 1024};
  v.areaRect = vuzorere::QDRect{0, 0, 400, 300};
  v.LayOutArea();
  return v;
}

}  // namespace

TEST(ChartView, FullSizeLengthsRoundAQuarterPixelUp) {
  ChartView v;
  struct Case {
    int32_t units, pixels;
  };
  for (const Case& c : {Case{767, 0}, Case{768, 1}, Case{-768, -1}, Case{-767, 0}, Case{1024, 1}, Case{0, 0},
                        Case{1791, 1}, Case{1792, 2}})
    EXPECT_EQ(v.LengthToPixels(c.units), c.pixels) << c.units;
  EXPECT_EQ(v.PixelsToLength(3), 3072);
}

TEST(ChartView, ScaledLengthsAndPixelsRoundTrip) {
  ChartView v;
  v.SetScale(0x18000);  // 150 %
  EXPECT_EQ(v.scaleH64, 0x18000 << 6);
  EXPECT_EQ(v.LengthToPixels(1024), 2);  // 1.5 rounds away from zero
  EXPECT_EQ(v.LengthToPixels(2048), 3);
  EXPECT_EQ(v.PixelsToLength(3), 2048);
  EXPECT_EQ(v.LengthToPixelsWide(1024 * 100000), 150000);
  EXPECT_EQ(v.PixelsToLengthWide(150000), 1024 * 100000);
  for (int32_t d : {0, 5000, -777777, 123456}) {
    EXPECT_NEAR(v.PixelToDocV(v.DocVToPixel(d)), d, 1024) << d;
    EXPECT_NEAR(v.PixelToDocH(v.DocHToPixel(d)), d, 1024) << d;
  }
  EXPECT_GT(v.DocVToPixel(0), v.DocVToPixel(10240));  // y up, v down
  // Past 16 bits of pixels the wide conversions go on where the others stop.
  v.originH = 10, v.originV = 20;
  EXPECT_EQ(v.DocToPixelWide(1024 * 100000, true), 150010);
  EXPECT_EQ(v.DocToPixelWide(-1024 * 100000, false), 150020);
  EXPECT_EQ(v.PixelToDocWide(150010, true), 1024 * 100000);
  EXPECT_EQ(v.PixelToDocWide(150020, false), -1024 * 100000);
  EXPECT_EQ(v.DocToPixelWide(5000, true), v.DocHToPixel(5000));
  EXPECT_EQ(v.DocToPixelWide(5000, false), v.DocVToPixel(5000));
}

TEST(ChartView, ScrollingIsLimitedTo4096PixelsAStep) {
  ChartView v = Letter();
  v.zoomHistory.push_back({kFixedOne, 0, 0});
  v.ScrollBy(5000, 0);
  EXPECT_EQ(v.scrolledH, 4096);
  EXPECT_EQ(v.scrollH, 4096 * 1024);
  EXPECT_TRUE(v.zoomHistory.empty());
  v.ScrollBy(0, -10);
  EXPECT_EQ(v.scrollV, 10 * 1024);  // scrolling up shows higher document points
}

TEST(ChartView, TransformsInvertEvenWithAZeroFirstPivot) {
  ChartTransform t;  // a quarter turn and a shift: the first pivot is 0
  t.a = 0;
  t.b = kFixedOne;
  t.c = -kFixedOne;
  t.d = 0;
  TranslateTransform(t, 5000, -3000);
  ChartTransform inverse;
  ASSERT_TRUE(InvertTransform(t, inverse));
  for (DocPoint p : {DocPoint{1000, 2000}, DocPoint{-40960, 7}}) {
    const DocPoint back = ApplyTransform(inverse, ApplyTransform(t, p));
    EXPECT_NEAR(back[0], p[0], 2);
    EXPECT_NEAR(back[1], p[1], 2);
  }
  ChartTransform flat;
  flat.a = flat.c = 0;
  RecomputeIdentity(flat);
  ChartTransform kept = t;
  EXPECT_FALSE(InvertTransform(flat, kept));
  EXPECT_EQ(kept, t);  // a transform that cannot be inverted changes nothing
}

TEST(ChartView, RotationByTheTransformTurnsCounterClockwise) {
  const DocPoint p = RotatePointAbout({0, 10240}, {0, 0}, 90);
  EXPECT_NEAR(p[0], 10240, 16);
  EXPECT_NEAR(p[1], 0, 16);
}

TEST(ChartView, ScrollBarsHaveNoRangeWhenTheContentHoldsTheExtent) {
  ChartView v = Letter();
  v.areaRect = vuzorere::QDRect{0, 0, 1000, 1000};
  v.LayOutArea();
  v.UpdateScrollBars();
  EXPECT_EQ(v.hBar.minimum, 0);
  EXPECT_EQ(v.hBar.maximum, 0);
  ChartView small = Letter();
  small.UpdateScrollBars();
  EXPECT_EQ(small.hBar.maximum, (306 - 150 + 7) / 8);
  EXPECT_EQ(small.hBar.minimum, -small.hBar.maximum);
}

TEST(ChartView, ZoomToFitNeverEnlarges) {
  ChartView big = Letter();
  big.areaRect = vuzorere::QDRect{0, 0, 2000, 2000};
  big.LayOutArea();
  big.ZoomToFit();
  EXPECT_EQ(big.scale, kFixedOne);
  ChartView small = Letter();
  small.ZoomToFit();
  EXPECT_LT(small.scale, kFixedOne);
  EXPECT_GT(small.scale, 0);
}

TEST(ChartView, ZoomHistoryReturnsToTheRememberedPlace) {
  ChartView v = Letter();
  v.scrollH = 12345;
  v.RememberView();
  v.ZoomToScale(0, 0, 0x20000);
  EXPECT_EQ(v.scale, 0x20000);
  v.ZoomToScale(0, 0, kFixedOne);
  EXPECT_EQ(v.scrollH, 12345);
}

TEST(ChartView, LayoutLeavesRoomForTheChrome) {
  ChartView v;
  v.areaRect = vuzorere::QDRect{10, 20, 210, 320};
  v.chrome.hScrollBar = v.chrome.vScrollBar = v.chrome.vRuler = v.chrome.hRuler = v.chrome.toolButtons = true;
  v.LayOutArea();
  EXPECT_EQ(v.contentRect, (vuzorere::QDRect{10 + 27 + 16, 20 + 24, 210 - 15, 320 - 15}));
  EXPECT_EQ(v.originH, v.contentRect.left);
}

TEST(ChartView, PenPixelsFollowTheScale) {
  ChartView v;
  v.SetPenSizeUnits(256);
  EXPECT_EQ(v.penPixels, 1);
  v.SetPenSizeUnits(5 * 1024);
  EXPECT_EQ(v.halfPenPixels, 2);
  v.BeginThinPen();
  EXPECT_EQ(v.penPixels, 1);
  v.EndThinPen();
  EXPECT_EQ(v.penPixels, 5);
  EXPECT_EQ(PenWidthFraction(0x8000), (std::pair<int16_t, int16_t>{1, 2}));
  EXPECT_EQ(PenWidthFraction(0x14000), (std::pair<int16_t, int16_t>{5, 4}));
}
