// Legacy polygons (points in a handle, their 'POLY' stream form) and regions (GDI regions with
// their bounds, the 'Wrgn' handle form).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/streams/VStream.h"

using namespace oldbox;

namespace {

std::vector<win32::POINT> PolygonPoints(const VPolygon& p) {
  std::vector<win32::POINT> out;
  for (sLONG i = 0; i < p.GetCount(); ++i) out.push_back(p.GetPoint(i));
  return out;
}

bool SamePoints(const std::vector<win32::POINT>& a, const std::vector<std::pair<int, int>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].first || a[i].y != b[i].second) return false;
  return true;
}

void ExpectBounds(const VShape& s, sLONG left, sLONG top, sLONG width, sLONG height) {
  EXPECT_EQ(s.GetLeft(), left);
  EXPECT_EQ(s.GetTop(), top);
  EXPECT_EQ(s.GetWidth(), width);
  EXPECT_EQ(s.GetHeight(), height);
}

}  // namespace

using VPolygonTest = ToolboxTest;

TEST_F(VPolygonTest, PointsAddUpAndBoundThePolygon) {
  VPolygon p;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {6, 0}, {3, 3}, {0, 0}}) p.AddPoint(x, y);
  EXPECT_EQ(p.GetCount(), 4);
  EXPECT_TRUE(SamePoints(PolygonPoints(p), {{0, 0}, {6, 0}, {3, 3}, {0, 0}}));
  ExpectBounds(p, 0, 0, 6, 3);
  // The handle holds GDI points, ready for the polygon calls.
  EXPECT_EQ(Memory()->GetHandleSize(p.GetPointsHandle()), 32);

  VPolygon two;
  two.AddPoint(1, 1);
  two.AddPoint(2, 2);
  two.Close();
  EXPECT_EQ(two.GetCount(), 2);
  two.AddPoint(3, 1);
  two.Close();
  EXPECT_EQ(two.GetCount(), 4);
  EXPECT_EQ(two.GetPoint(3).x, 1);

  VPolygon relative;
  relative.AddPointRelative(5, 5);
  relative.AddPointRelative(1, 0);
  EXPECT_TRUE(SamePoints(PolygonPoints(relative), {{5, 5}, {6, 5}}));
}

TEST_F(VPolygonTest, MovingAndScalingMoveEveryPoint) {
  VPolygon p;
  p.AddPoint(10, 10);
  p.AddPoint(20, 30);
  p.SetSize(20, 40);
  EXPECT_TRUE(SamePoints(PolygonPoints(p), {{10, 10}, {30, 50}}));
  ExpectBounds(p, 10, 10, 20, 40);
  p.SetOrigin(0, 5);
  EXPECT_TRUE(SamePoints(PolygonPoints(p), {{0, 5}, {20, 45}}));
  ExpectBounds(p, 0, 5, 20, 40);
  // The pen stays where the last point was added, (20, 30), through scaling and moving.
  p.AddPointRelative(1, 1);
  EXPECT_EQ(p.GetPoint(2).x, 21);
  EXPECT_EQ(p.GetPoint(2).y, 31);
  p.SetEmpty();
  EXPECT_EQ(p.GetCount(), 0);
  EXPECT_EQ(Memory()->GetHandleSize(p.GetPointsHandle()), 0);
}

TEST_F(VPolygonTest, StreamFormRoundTripsByteForByte) {
  VPolygon p;
  p.AddPoint(1, -2);
  p.AddPoint(0x01020304, 7);
  // Most significant byte first: "POLY", the count, then x and y of each point.
  const std::string expected("POLY\x00\x02"
                             "\x00\x00\x00\x01\xFF\xFF\xFF\xFE"
                             "\x01\x02\x03\x04\x00\x00\x00\x07",
                             22);
  EXPECT_EQ(WriteThroughHandleStream(2, 1, [&](VStream& s) { EXPECT_EQ(p.WriteToStream(&s, 0), 0); }), expected);
  VPtrStream in(expected.data(), sLONG(expected.size()));
  in.OpenReading();
  in.SetPlatforms(1, 2);
  VPolygon back;
  back.AddPoint(9, 9);
  EXPECT_EQ(back.ReadFromStream(&in, 0), 0);
  EXPECT_TRUE(SamePoints(PolygonPoints(back), {{1, -2}, {0x01020304, 7}}));
  // Another tag changes nothing; a cut point is not added.
  const std::string other("POLX\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01", 14);
  VPtrStream wrong(other.data(), sLONG(other.size()));
  wrong.OpenReading();
  wrong.SetPlatforms(1, 2);
  back.ReadFromStream(&wrong, 0);
  EXPECT_EQ(back.GetCount(), 2);
  const std::string cut("POLY\x00\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00", 16);
  VPtrStream shortStream(cut.data(), sLONG(cut.size()));
  shortStream.OpenReading();
  shortStream.SetPlatforms(1, 2);
  EXPECT_NE(back.ReadFromStream(&shortStream, 0), 0);
  EXPECT_EQ(back.GetCount(), 1);
  // Kept in a handle through the same form.
  VHandle h = Memory()->NewHandle(0, 0);
  EXPECT_EQ(p.SaveToHandle(h, 0), 0);
  VPolygon fromHandle;
  EXPECT_EQ(fromHandle.LoadFromHandle(h, 0), 0);
  EXPECT_EQ(fromHandle.GetCount(), 2);
  Memory()->DisposeHandle(h);
}

TEST_F(VPolygonTest, RegionsKeepTheirBoundsAndTestPixels) {
  VRegion r(0, 0, 10, 10);
  r.Subtract(VRect(0, 0, 5, 10));
  ExpectBounds(r, 5, 0, 5, 10);
  VRegion far(100, 100, 10, 10);
  EXPECT_TRUE(far.ContainsLocal(VPoint(0, 0)));
  EXPECT_FALSE(far.ContainsLocal(VPoint(10, 0)));
  EXPECT_TRUE(far.Contains(VPoint(105, 105)));
  // Only touching its edge is no overlap for a region.
  EXPECT_FALSE(far.Intersects(VRect(110, 100, 5, 5)));
  EXPECT_TRUE(VRect(110, 100, 5, 5).Intersects(VRect(100, 100, 10, 10)));
  EXPECT_TRUE(far.Intersects(VRect(109, 109, 5, 5)));
  VRegion empty;
  ExpectBounds(empty, 0, 0, 0, 0);
  EXPECT_TRUE(empty.IsEmpty());
  // Moved by its origin.
  far.SetOrigin(0, 0);
  EXPECT_TRUE(far.Contains(VPoint(5, 5)));
  // A polygon region fills by winding; an oval region is inscribed.
  VPolygon triangle;
  triangle.AddPoint(0, 0);
  triangle.AddPoint(20, 0);
  triangle.AddPoint(0, 20);
  VRegion fromPolygon(triangle);
  EXPECT_TRUE(fromPolygon.Contains(VPoint(2, 2)));
  EXPECT_FALSE(fromPolygon.Contains(VPoint(18, 18)));
  VRegion oval{VOval(0, 0, 20, 20)};
  EXPECT_FALSE(oval.Contains(VPoint(0, 0)));
  EXPECT_TRUE(oval.Contains(VPoint(10, 10)));
  // The five combinations.
  VRegion u(0, 0, 10, 10);
  u.Union(20, 0, 10, 10);
  ExpectBounds(u, 0, 0, 30, 10);
  u.Intersect(5, 0, 20, 10);
  ExpectBounds(u, 5, 0, 20, 10);
  u.Xor(VRect(5, 0, 5, 10));
  ExpectBounds(u, 20, 0, 5, 10);
  u.Set(VRoundRect(0, 0, 8, 8, 2, 2));
  ExpectBounds(u, 0, 0, 8, 8);
}

TEST_F(VPolygonTest, HandlesDetachAdoptAndTheirByteForm) {
  VRegion r(0, 0, 10, 10);
  win32::HRGN taken = r.GetHandle(true);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_TRUE(r.OwnsHandle());
  EXPECT_NE(r.GetHandle(), taken);
  r.Adopt(taken, true);
  ExpectBounds(r, 0, 0, 10, 10);
  // Without owning, the caller's region changes in place.
  win32::HRGN mine = win32::CreateRectRgn(0, 0, 4, 4);
  {
    VRegion borrowed(mine, false);
    borrowed.Union(10, 10, 2, 2);
    borrowed.SetEmpty();
  }
  win32::RECT box{1, 1, 1, 1};
  EXPECT_EQ(win32::GetRgnBox(mine, &box), win32::NULLREGION);
  win32::DeleteObject(mine);
  // The handle form: "Wrgn" little-endian, then the RGNDATA block.
  VHandle h = r.ToHandle();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Memory()->GetHandleSize(h), sLONG(4 + win32::GetRegionData(r.GetHandle(), 0, nullptr)));
  EXPECT_EQ(std::string(*h, 4), "ngrW");
  VRegion back;
  EXPECT_TRUE(back.FromHandle(h));
  ExpectBounds(back, 0, 0, 10, 10);
  (*h)[0] = 'x';
  VRegion untouched(1, 1, 1, 1);
  EXPECT_FALSE(untouched.FromHandle(h));
  ExpectBounds(untouched, 1, 1, 1, 1);
  Memory()->SetHandleSize(h, 10);  // a block cut short is refused
  (*h)[0] = 'n';
  EXPECT_FALSE(untouched.FromHandle(h));
  Memory()->DisposeHandle(h);
}
