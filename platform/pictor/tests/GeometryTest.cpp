#include <gtest/gtest.h>

#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VPolygon.h"
#include "platform/pictor/VRegion.h"

using namespace nexa;

TEST(VRect, EdgesIntersectUnionAndNormalize) {
  VRect r(10, 20, 30, 40);
  EXPECT_EQ(r.GetRight(), 40);
  EXPECT_EQ(r.GetBottom(), 60);
  VRect s(r);
  EXPECT_TRUE(s.Intersect(VRect(30, 50, 100, 100)));
  EXPECT_EQ(s, VRect(30, 50, 10, 10));
  VRect apart(r);
  EXPECT_FALSE(apart.Intersect(VRect(40, 20, 5, 5)));  // touching edges share nothing
  EXPECT_TRUE(apart.IsEmpty());
  VRect u(r);
  u.Union(VRect(0, 0, 1, 1));
  EXPECT_EQ(u, VRect(0, 0, 40, 60));
  u.Union(VRect(500, 500, 0, 10));  // an empty rectangle adds nothing
  EXPECT_EQ(u, VRect(0, 0, 40, 60));

  VRect f(1.2, 1.7, 10, 5.1);
  f.NormalizeToInt();
  EXPECT_EQ(f, VRect(1, 1, 11, 6));
  sWORD t, l, b, rr;
  VRect(0.5, -3.2, 1e6, 2).ToMacRect(t, l, b, rr);
  EXPECT_EQ(t, -4);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(rr, 32767);  // clamped to 16 bits
  EXPECT_TRUE(VRect(0, 0, 10, 10).HitTest({0, 0}));
  EXPECT_FALSE(VRect(0, 0, 10, 10).HitTest({10, 5}));
}

TEST(VAffineTransform, OrderRotationAndInverse) {
  VAffineTransform m;
  m.Translate(10, 0);
  m.Scale(2, 2, kAffinePrepend);  // scale first, then translate
  EXPECT_EQ(m.TransformPoint({1, 1}), VPoint(12, 2));
  VAffineTransform n;
  n.Translate(10, 0);
  n.Scale(2, 2, kAffineAppend);  // translate first, then scale
  EXPECT_EQ(n.TransformPoint({1, 1}), VPoint(22, 2));

  VAffineTransform r;
  r.Rotate(90);
  EXPECT_EQ(r.TransformPoint({1, 0}), VPoint(0, 1));  // clockwise on a y-down screen, exact
  VAffineTransform at;
  at.RotateAt(90, 10, 10);
  EXPECT_EQ(at.TransformPoint({20, 10}), VPoint(10, 20));

  VAffineTransform s(2, 0.5, 0.25, 3, 7, -4);
  VAffineTransform inv(s);
  ASSERT_TRUE(inv.Inverse());
  VPoint p = inv.TransformPoint(s.TransformPoint({3, 5}));
  EXPECT_NEAR(p.GetX(), 3, 1e-12);
  EXPECT_NEAR(p.GetY(), 5, 1e-12);
  VAffineTransform singular(1, 1, 1, 1, 0, 0);
  EXPECT_FALSE(singular.Inverse());
  EXPECT_EQ(singular, VAffineTransform(1, 1, 1, 1, 0, 0));

  VAffineTransform flip;
  flip.Scale(-1, 1);
  EXPECT_EQ(flip.TransformRect(VRect(10, 0, 20, 5)), VRect(-30, 0, 20, 5));
}

TEST(VPolygon, RelativePointsAndClose) {
  VPolygon p;
  p.AddPointRelative(5, 5);
  p.AddPointRelative(1, 0);
  EXPECT_EQ(p.GetPoint(1), VPoint(6, 5));
  p.Close();  // two points stay open
  EXPECT_EQ(p.GetPointCount(), 2);
  p.AddPoint(0, 0);
  p.Close();
  EXPECT_EQ(p.GetPointCount(), 4);
  EXPECT_EQ(p.GetBounds(), VRect(0, 0, 6, 5));
}

TEST(VRegion, SetOperationsKeepOneForm) {
  VRegion r(VRect(0, 0, 10, 10));
  r.Subtract(VRect(0, 0, 5, 10));
  EXPECT_EQ(r.GetBounds(), VRect(5, 0, 5, 10));
  EXPECT_EQ(r, VRegion(5, 0, 5, 10));

  // An L shape built two ways is the same region.
  VRegion a(0, 0, 10, 5);
  a.Union(VRect(0, 5, 5, 5));
  VRegion b(0, 0, 5, 10);
  b.Union(VRect(5, 0, 5, 5));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.CountRects(), 2);

  VRegion x(0, 0, 10, 10);
  x.Xor(VRect(5, 5, 10, 10));
  EXPECT_TRUE(x.Contains({1, 1}));
  EXPECT_FALSE(x.Contains({6, 6}));
  EXPECT_TRUE(x.Contains({12, 12}));
  EXPECT_FALSE(x.Overlaps(VRect(6, 6, 3, 3)));
  EXPECT_TRUE(x.Overlaps(VRect(9, 9, 3, 3)));

  VRegion i(0, 0, 10, 10);
  i.Intersect(VRect(20, 20, 5, 5));
  EXPECT_TRUE(i.IsEmpty());
  EXPECT_EQ(i.GetBounds(), VRect());
  VRegion o(0, 0, 2, 2);
  o.Offset(100, 50);
  EXPECT_EQ(o.GetBounds(), VRect(100, 50, 2, 2));
}

TEST(VRegion, ShapesAreRasterisedByPixelCentres) {
  VRegion oval = VRegion::FromOval(VRect(0, 0, 10, 10));
  EXPECT_EQ(oval.GetBounds(), VRect(0, 0, 10, 10));
  EXPECT_TRUE(oval.Contains({5, 5}));
  EXPECT_FALSE(oval.Contains({0, 0}));
  EXPECT_FALSE(oval.Contains({9, 9}));
  VPolygon triangle;
  triangle.AddPoint(0, 0);
  triangle.AddPoint(10, 0);
  triangle.AddPoint(0, 10);
  VRegion t = VRegion::FromPolygon(triangle);
  EXPECT_TRUE(t.Contains({1, 1}));
  EXPECT_FALSE(t.Contains({8, 8}));
  VRegion rr = VRegion::FromRoundRect(VRect(0, 0, 20, 10), 6, 6);
  EXPECT_FALSE(rr.Contains({0, 0}));
  EXPECT_TRUE(rr.Contains({0, 5}));
  EXPECT_TRUE(rr.Contains({10, 0}));

  // Shapes are rasterised row by row: one taller than a million rows gives nothing instead of
  // gigabytes of rows; a tall one within the limit is kept.
  EXPECT_TRUE(VRegion::FromOval(VRect(0, 0, 10, 1e8)).IsEmpty());
  VPolygon spike;
  spike.AddPoint(0, 0);
  spike.AddPoint(10, 0);
  spike.AddPoint(5, 2e8);
  EXPECT_TRUE(VRegion::FromPolygon(spike).IsEmpty());
  EXPECT_TRUE(VRegion::FromRoundRect(VRect(0, 0, 4, 100000), 2, 2).Contains({2, 50000}));
}

TEST(VRegion, HandleFormRoundTripsAndRefusesLies) {
  VRegion a(0, 0, 10, 5);
  a.Union(VRect(0, 5, 5, 5));
  std::vector<uBYTE> h;
  a.ToHandle(h);
  ASSERT_EQ(h.size(), 4u + 32 + 2 * 16);
  EXPECT_EQ(h[0], 0x6E);  // "Wrgn" little-endian
  EXPECT_EQ(h[3], 0x57);
  EXPECT_EQ(h[4], 32);    // header size
  EXPECT_EQ(h[12], 2);    // rectangle count
  VRegion b;
  ASSERT_TRUE(b.FromHandle(h.data(), h.size()));
  EXPECT_EQ(a, b);

  VRegion kept(1, 1, 1, 1);
  std::vector<uBYTE> lying(h);
  lying[12] = 200;  // more rectangles than the block holds
  EXPECT_FALSE(kept.FromHandle(lying.data(), lying.size()));
  lying = h;
  lying[0] = 0;
  EXPECT_FALSE(kept.FromHandle(lying.data(), lying.size()));
  EXPECT_FALSE(kept.FromHandle(h.data(), 20));
  EXPECT_EQ(kept, VRegion(1, 1, 1, 1));
}
