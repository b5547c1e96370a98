#pragma once
// A set of whole-pixel rectangles: the update areas of windows and back buffers, clips, hit
// areas. Held as horizontal bands of sorted, disjoint spans, so two equal areas have one form.
#include <vector>

#include "platform/pictor/VPolygon.h"

namespace nexa {

class VRegion {
 public:
  struct Span {
    sLONG left, right;  // [left, right)
    bool operator==(const Span& o) const { return left == o.left && right == o.right; }
  };
  struct Band {
    sLONG top, bottom;  // [top, bottom)
    std::vector<Span> spans;
  };

  VRegion() = default;
  // The whole pixels that cover the rectangle (VRect::NormalizeToInt).
  explicit VRegion(const VRect& rect);
  VRegion(sLONG left, sLONG top, sLONG width, sLONG height);

  // Shapes, rasterised the way the legacy regions were: a pixel is in the shape when its centre
  // is. Polygons fill with the winding rule, or with alternate (even-odd) one.
  // With rowsWithin, only the rows of the shape inside its top and bottom are made: a shape far
  // taller than where it can show costs its visible rows.
  static VRegion FromOval(const VRect& bounds, const VRect* rowsWithin = nullptr);
  static VRegion FromRoundRect(const VRect& bounds, GReal ovalWidth, GReal ovalHeight,
                               const VRect* rowsWithin = nullptr);
  static VRegion FromPolygon(const VPolygon& polygon, bool alternate = false);

  bool IsEmpty() const { return fBands.empty(); }
  void SetEmpty() { fBands.clear(); fBounds = VRect(); }
  // The bounding box, (0, 0, 0, 0) when empty.
  const VRect& GetBounds() const { return fBounds; }
  const std::vector<Band>& GetBands() const { return fBands; }
  // The rectangles, top to bottom then left to right.
  void GetRects(std::vector<VRect>& out) const;
  sLONG CountRects() const;

  bool Contains(const VPoint& point) const;  // the pixel holding the point
  bool Overlaps(const VRect& rect) const;    // some pixel of the rectangle is in the region

  void Set(const VRegion& other) { *this = other; }
  void Union(const VRegion& other);
  void Intersect(const VRegion& other);
  void Subtract(const VRegion& other);
  void Xor(const VRegion& other);
  void Union(const VRect& rect) { Union(VRegion(rect)); }
  void Intersect(const VRect& rect) { Intersect(VRegion(rect)); }
  void Subtract(const VRect& rect) { Subtract(VRegion(rect)); }
  void Xor(const VRect& rect) { Xor(VRegion(rect)); }
  void Offset(sLONG dx, sLONG dy);

  bool operator==(const VRegion& other) const;
  bool operator!=(const VRegion& other) const { return !(*this == other); }

  // The legacy handle form: the tag "Wrgn" (little-endian 32-bit 0x5772676E) followed by a
  // Windows RGNDATA block (32-byte header, type 1, then the rectangles as left, top, right,
  // bottom, little-endian 32-bit each).
  static constexpr uLONG kHandleTag = 0x5772676E;
  void ToHandle(std::vector<uBYTE>& out) const;
  // False, and the region unchanged, when the tag or the block is not valid.
  bool FromHandle(const void* data, VSize size);
  // The RGNDATA block alone.
  void ToRegionData(std::vector<uBYTE>& out) const;
  bool FromRegionData(const void* data, VSize size);

 private:
  enum class Op { Union, Intersect, Subtract, Xor };
  void Combine(const VRegion& other, Op op);
  void SetBands(std::vector<Band>&& bands);  // coalesces equal neighbours, computes the bounds
  // One list of spans per pixel row from top.
  static VRegion FromRows(sLONG top, std::vector<std::vector<Span>>&& rows);

  std::vector<Band> fBands;
  VRect fBounds;
};

}  // namespace nexa
