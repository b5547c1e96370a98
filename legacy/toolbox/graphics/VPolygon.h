#pragma once
// The two legacy shapes that carry more than a rectangle: a polygon of integer points kept in a
// memory handle laid out as GDI points, and a region held as a GDI region. Their shape bounds
// are always their bounding box.
#include "legacy/toolbox/graphics/VShape.h"

namespace oldbox {

class VPolygon : public VShape {
 public:
  // The stream form's tag: "POLY".
  static constexpr uLONG kStreamTag = 0x504F4C59;

  VPolygon();
  ~VPolygon() override;
  VPolygon(const VPolygon&) = delete;
  VPolygon& operator=(const VPolygon&) = delete;

  // The new count; 0 (and nothing changed) when the handle cannot grow.
  sLONG AddPoint(sLONG x, sLONG y);
  // From the last point added, when there is one.
  sLONG AddPointRelative(sLONG dx, sLONG dy);
  // Adds the first point again when there are more than two.
  void Close();

  sLONG GetCount() const { return fCount; }
  // Count points as GDI's POINT (x, y, 32-bit each); the handle stays the polygon's.
  VHandle GetPointsHandle() const { return fPoints; }
  win32::POINT GetPoint(sLONG index) const;
  sLONG GetPenX() const { return fPenX; }
  sLONG GetPenY() const { return fPenY; }

  // The tag, the count's low 16 bits, then x and y of every point, in the stream's order. A
  // stream without the tag leaves the polygon as it was.
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  // Moves every point.
  void SetOrigin(sLONG x, sLONG y) override;
  // Scales every point from the top-left corner.
  void SetSize(sLONG width, sLONG height) override;
  // Removes every point (the bounds stay).
  void SetEmpty() override;

 private:
  void Reset();
  VHandle fPoints = nullptr;
  sLONG fMinX = 0, fMinY = 0, fMaxX = 0, fMaxY = 0;
  sLONG fCount = 0;
  sLONG fPenX = 0, fPenY = 0;
};

class VRegion : public VShape {
 public:
  // The handle form's tag: "Wrgn".
  static constexpr uLONG kHandleTag = 0x5772676E;

  // An owned empty region.
  VRegion();
  // The region given, deleted with this one when owned.
  VRegion(win32::HRGN region, bool owns);
  VRegion(sLONG left, sLONG top, sLONG width, sLONG height);
  explicit VRegion(const VRect& rect);
  explicit VRegion(const VOval& oval);
  explicit VRegion(const VRoundRect& rect);
  // Filled by winding.
  explicit VRegion(const VPolygon& polygon);
  VRegion(const VRegion& other);
  VRegion& operator=(const VRegion&) = delete;
  ~VRegion() override;

  // The combinations (RGN_COPY, OR, AND, DIFF, XOR) with another region or any shape made a region.
  void Set(const VRegion& other);
  void Union(const VRegion& other);
  void Intersect(const VRegion& other);
  void Subtract(const VRegion& other);
  void Xor(const VRegion& other);
  template <class Shape>
  void Set(const Shape& s) { Set(VRegion(s)); }
  template <class Shape>
  void Union(const Shape& s) { Union(VRegion(s)); }
  template <class Shape>
  void Intersect(const Shape& s) { Intersect(VRegion(s)); }
  template <class Shape>
  void Subtract(const Shape& s) { Subtract(VRegion(s)); }
  template <class Shape>
  void Xor(const Shape& s) { Xor(VRegion(s)); }
  void Set(sLONG left, sLONG top, sLONG width, sLONG height) { Set(VRegion(left, top, width, height)); }
  void Union(sLONG left, sLONG top, sLONG width, sLONG height) { Union(VRegion(left, top, width, height)); }
  void Intersect(sLONG left, sLONG top, sLONG width, sLONG height) { Intersect(VRegion(left, top, width, height)); }
  void Subtract(sLONG left, sLONG top, sLONG width, sLONG height) { Subtract(VRegion(left, top, width, height)); }
  void Xor(sLONG left, sLONG top, sLONG width, sLONG height) { Xor(VRegion(left, top, width, height)); }

  // With detach the caller takes the handle (and deletes it) and the region starts empty.
  win32::HRGN GetHandle(bool detach = false);
  // With take the region owns the given handle from now on; otherwise it copies it.
  void Adopt(win32::HRGN region, bool take);
  void UpdateBounds();
  bool OwnsHandle() const { return fOwns; }

  // A new memory handle: the tag (little-endian) then the RGNDATA block; the caller owns it.
  // Null without a region or memory.
  VHandle ToHandle() const;
  // A handle of that form becomes the region; any other changes nothing. False then.
  bool FromHandle(VHandle handle);

  void SetOrigin(sLONG x, sLONG y) override;
  void SetSize(sLONG width, sLONG height) override;
  bool Contains(const VPoint& point) const override;
  bool ContainsLocal(const VPoint& point) const override;
  void Inset(sLONG dx, sLONG dy) override;
  // The pixels of the other's rectangle, not its closed outline.
  bool Intersects(const VShape& other) const override;
  void SetEmpty() override;
  // Only the empty region: width and height 0.
  bool IsEmpty() const override;

 private:
  void Combine(const VRegion& other, int mode);
  win32::HRGN fRegion = nullptr;
  bool fOwns = true;
};

}  // namespace oldbox
