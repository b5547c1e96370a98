#include <gtest/gtest.h>

#include "plugins/chart/area/ObjectGeometry.h"

using namespace qzchart;

namespace {

std::unique_ptr<ChartObject> Rect(DocRect b, int16_t rotation = 0) {
  auto o = NewChartObject(kRectangle);
  o->SetBounds(b);
  SetRotation(*o, rotation);
  return o;
}

std::unique_ptr<ChartObject> Line(DocPoint a, DocPoint b) {
  auto o = NewChartObject(kLine);
  SetPointAt(*o, field::kStartPoint, a);
  SetPointAt(*o, field::kEndPoint, b);
  RecomputeBounds(*o);
  return o;
}

std::unique_ptr<ChartObject> Arc(int16_t start, int16_t extent) {
  auto o = NewChartObject(kOval);
  SetI32(*o, field::kRadiusY, 20480);
  SetI32(*o, field::kRadiusX, 40960);
  SetI32(*o, field::kCenterY, 0);
  SetI32(*o, field::kCenterX, 0);
  SetI16(*o, field::kStartAngle, start);
  SetI16(*o, field::kArcAngle, extent);
  RecomputeBounds(*o);
  return o;
}

}  // namespace

TEST(ObjectGeometry, ALineMappedOntoAFlatRectangleIs576UnitsHigh) {
  auto line = Line({0, 0}, {51200, 102400});
  MapObjectToRect({10240, 0, 10240, 204800}, *line);
  const DocRect b = line->Bounds();
  EXPECT_EQ(b[0] - b[2], kFlatExtent);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 204800);
  EXPECT_TRUE(HasFlag(*line, kFlagModified));
}

TEST(ObjectGeometry, ResizingKeepsSidesWithinTheirLimits) {
  struct Case {
    bool absolute;
    int32_t width, expected;
  };
  for (const Case& c : {Case{true, 100, 1024}, Case{false, -5000000, 1024}, Case{true, 20480, 20480},
                        Case{true, 9000000, kMaximumSide}, Case{false, 1024, 1000000 + 1024}}) {
    auto r = Rect({102400, 0, 0, 1000000});
    EXPECT_EQ(ResizeObject(c.absolute, 1, 1, c.width, 102400, *r), kChangedResized);
    EXPECT_EQ(r->Bounds()[3] - r->Bounds()[1], c.expected) << c.width;
    EXPECT_EQ(r->Bounds()[1], 0);  // anchored on the left
  }
}

TEST(ObjectGeometry, ResizingAGroupOfMixedRotationsKeepsItsProportions) {
  auto g = NewChartObject(kGroup);
  g->members.push_back(Rect({102400, 0, 0, 204800}, 0));
  g->members.push_back(Rect({102400, 0, 0, 204800}, 90));
  RecomputeBounds(*g);
  const DocRect before = g->Bounds();
  ResizeObject(true, 1, 1, (before[3] - before[1]) / 2, 0, *g);
  const DocRect after = g->Bounds();
  EXPECT_NEAR(double(after[3] - after[1]) / (after[0] - after[2]),
              double(before[3] - before[1]) / (before[0] - before[2]), 0.01);
}

TEST(ObjectGeometry, MirroringAnArcTurnsItsAngles) {
  auto arc = Arc(0, 90);
  ScaleArc(0, 0, -kFixedOne, kFixedOne, *arc);
  EXPECT_EQ(I16(*arc, field::kStartAngle), 90);
  EXPECT_EQ(I16(*arc, field::kArcAngle), 90);
  EXPECT_EQ(I32(*arc, field::kRadiusX), 40960);
  auto flipped = Arc(30, 60);
  ScaleArc(0, 0, kFixedOne, -kFixedOne, *flipped);
  EXPECT_EQ(I16(*flipped, field::kStartAngle), 270);  // 360 - (30 + 60)
}

TEST(ObjectGeometry, RotationsWrapIntoOneTurn) {
  auto r = Rect({10240, 0, 0, 10240}, 10);
  RotateObject(*r, -30, false, false, 0, 0);
  EXPECT_EQ(RotationOf(*r), 340);
  RotateObject(*r, 725, true, false, 0, 0);
  EXPECT_EQ(RotationOf(*r), 5);
  EXPECT_EQ(RotateObjects(false, 10, {}), 0u);
}

TEST(ObjectGeometry, RotatingAboutAPointMovesTheCentre) {
  auto r = Rect({10240, 102400, 0, 112640});
  RotateObject(*r, 90, false, true, 0, 5120);
  const DocPoint c = CentreOf(r->Bounds());
  EXPECT_NEAR(c[0], 5120 + 107520, 200);
  EXPECT_NEAR(c[1], 0, 200);
}

TEST(ObjectGeometry, RotatedBoxesHoldEveryTurnedCorner) {
  auto r = Rect({102400, 0, 0, 204800}, 45);
  const DocRect box = ObjectBoundingBox(*r);
  for (const DocPoint& p : RotatedCorners(*r)) {
    EXPECT_LE(p[0], box[0]);
    EXPECT_GE(p[0], box[2]);
    EXPECT_GE(p[1], box[1]);
    EXPECT_LE(p[1], box[3]);
  }
  EXPECT_GT(box[0] - box[2], 102400);
  auto g = NewChartObject(kGroup);
  g->members.push_back(std::move(r));
  RecomputeBounds(*g);
  EXPECT_EQ(g->Bounds(), box);
}

TEST(ObjectGeometry, ArcsAreBoundedByTheirOutline) {
  const DocRect full = ArcBounds(*Arc(0, 360));
  EXPECT_NEAR(full[0], 20480, 2);
  EXPECT_NEAR(full[1], -40960, 2);
  const DocRect quarter = ArcBounds(*Arc(0, 90));  // the upper right quarter and its centre
  EXPECT_NEAR(quarter[2], 0, 32);
  EXPECT_NEAR(quarter[1], 0, 32);
  EXPECT_NEAR(quarter[3], 40960, 2);
  EXPECT_EQ(ArcOutlinePoints(0, 0, 10, 10, 0, 90, true).size(), 51u);
  EXPECT_EQ(ArcOutlinePoints(0, 0, 10, 10, 0, 360, true).size(), 49u);
}

TEST(ObjectGeometry, AligningWhatIsAlignedChangesNothing) {
  auto a = Rect({10240, 0, 0, 10240}), b = Rect({20480, 0, 5120, 30720});
  EXPECT_EQ(AlignObjects(1, 0, 0, 0, {a.get(), b.get()}), 0u);
  EXPECT_FALSE(HasFlag(*a, kFlagModified));
  EXPECT_EQ(AlignObjects(3, 0, 30720, 0, {a.get(), b.get()}), kChangedAligned);
  EXPECT_EQ(a->Bounds()[3], 30720);
  EXPECT_EQ(a->Bounds()[0], 10240);  // the other axis stays
}

TEST(ObjectGeometry, MovingCarriesTheKindsOwnPoints) {
  auto line = Line({0, 0}, {1024, 2048});
  MoveObjectBy(*line, 100, -200);
  EXPECT_EQ(PointAt(*line, field::kEndPoint), (DocPoint{824, 2148}));
  auto arc = Arc(0, 90);
  MoveObjectBy(*arc, 5, 7);
  EXPECT_EQ(I32(*arc, field::kCenterX), 5);
  EXPECT_EQ(I32(*arc, field::kCenterY), 7);
}
