// Legacy points and shapes: hit tests, unions and intersections, normalised sizes, Mac
// rectangles and the line and arc kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "legacy/toolbox/graphics/VShape.h"

using namespace oldbox;

TEST(VShape, CoversItsHalfOpenArea) {
  const VRect r(10, 10, 5, 5);
  struct Case {
    sLONG x, y;
    bool inside;
  } cases[] = {{10, 10, true}, {14, 14, true}, {15, 10, false}, {10, 15, false}, {9, 12, false}};
  for (const Case& k : cases) EXPECT_EQ(r.Contains(VPoint(k.x, k.y)), k.inside) << k.x << "," << k.y;
  EXPECT_TRUE(r.ContainsLocal(VPoint(0, 0)));
  EXPECT_FALSE(r.ContainsLocal(VPoint(5, 0)));
  win32::RECT w;
  r.GetWinRect(w);
  EXPECT_EQ(w.right, 15);
  EXPECT_EQ(w.bottom, 15);
}

TEST(VShape, NegativeSizesAreTurnedAround) {
  const VShape s(50, 10, -20, -4);
  EXPECT_EQ(s.GetLeft(), 30);
  EXPECT_EQ(s.GetWidth(), 20);
  EXPECT_EQ(s.GetTop(), 6);
  EXPECT_EQ(s.GetHeight(), 4);
  VRect r(0, 0, 4, 4);
  r.Inset(3, 3);
  EXPECT_EQ(r.GetWidth(), -2);
  EXPECT_TRUE(r.IsEmpty());
  r.SetSize(-5, 3);  // stored as given
  EXPECT_EQ(r.GetWidth(), -5);
}

TEST(VShape, UnionsAndIntersections) {
  const VRect a(0, 0, 10, 10), b(10, 0, 10, 10);
  EXPECT_TRUE(a.Intersects(b));  // a shared edge
  VRect common(a);
  common.Intersect(b);
  EXPECT_EQ(common, VRect(0, 0, 0, 0));
  VRect both(0, 0, 0, 0);
  both |= VRect(100, 100, 10, 10);
  EXPECT_EQ(both, VRect(0, 0, 110, 110));
  VRect overlap(0, 0, 10, 10);
  overlap &= VRect(5, 5, 10, 10);
  EXPECT_EQ(overlap, VRect(5, 5, 5, 5));
  EXPECT_EQ(VRect::FromEdges(1, 2, 11, 22), VRect(1, 2, 10, 20));
}

TEST(VShape, MacRectangles) {
  struct Case {
    VRect r;
    MacRect want;
  } cases[] = {{VRect(0, 0, 100, 50), {0, 0, 50, 100}},
               {VRect(40000, 0, 10, 10), {0, 0, 0, 0}},
               {VRect(-40000, 0, 80000, 10), {0, -32768, 10, 32767}}};
  for (const Case& k : cases) {
    MacRect m;
    k.r.ToMacRect(m);
    EXPECT_EQ(m.top, k.want.top);
    EXPECT_EQ(m.left, k.want.left);
    EXPECT_EQ(m.bottom, k.want.bottom);
    EXPECT_EQ(m.right, k.want.right);
  }
  // The memory form: top and left in the first word (left high), bottom and right in the second.
  const VRect fromMac(uLONG(uWORD(-5)) << 16 | 7, uLONG(20) << 16 | 30);
  EXPECT_EQ(fromMac, VRect(-5, 7, 25, 23));
}

TEST(VShape, LinesAndArcs) {
  const VLine line(10, 20, 0, 5);
  EXPECT_EQ(line.GetLeft(), 0);
  EXPECT_EQ(line.GetTop(), 5);
  EXPECT_EQ(line.GetWidth(), 10);
  EXPECT_EQ(line.GetHeight(), 15);
  EXPECT_FALSE(line.IsRising());
  EXPECT_TRUE(VLine(0, 10, 10, 0).IsRising());
  VLine sized;
  sized.SetSize(4, -3);
  EXPECT_FALSE(sized.IsRising());
  EXPECT_EQ(sized.GetHeight(), 3);
  // A full turn is pi in the arc unit.
  const VArc arc(0, 0, 10, 10, sWORD(90), sWORD(450));
  EXPECT_DOUBLE_EQ(arc.GetStart(), M_PI / 4);
  EXPECT_DOUBLE_EQ(arc.GetArc(), M_PI / 4);
  const VPie pie(0, 0, 10, 10, 4.0, 1.0);
  EXPECT_DOUBLE_EQ(pie.GetStart(), std::fmod(4.0, M_PI));
  const VRoundRect round(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(round.GetCornerHeight(), 6);
}

TEST(VPoint, SettersGoThroughSetCoords) {
  struct Counting : VPoint {
    int calls = 0;
    void SetCoords(sLONG x, sLONG y) override {
      ++calls;
      VPoint::SetCoords(x, y);
    }
  } p;
  p.SetX(3);
  p.SetY(4);
  p.Offset(1, 1);
  EXPECT_EQ(p.calls, 3);
  EXPECT_EQ(p, VPoint(4, 5));
}
