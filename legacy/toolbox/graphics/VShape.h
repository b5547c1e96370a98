#pragma once
// Points and shapes of the legacy toolbox: positions, bounds and the outlines the painters draw.
// Coordinates are signed 32-bit painter units. A shape covers left <= x < left + width and
// top <= y < top + height; it is empty when its width or height is not positive.
#include "legacy/toolbox/core/VObject.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VPoint : public VObject {
 public:
  VPoint() = default;
  VPoint(sLONG x, sLONG y) : fX(x), fY(y) {}
  VPoint(const VPoint& other) : VObject(), fX(other.fX), fY(other.fY) {}
  VPoint& operator=(const VPoint& other) {
    fX = other.fX, fY = other.fY;
    return *this;
  }
  bool operator==(const VPoint& other) const { return fX == other.fX && fY == other.fY; }
  bool operator!=(const VPoint& other) const { return !(*this == other); }

  virtual void GetCoords(sLONG& x, sLONG& y) const;
  virtual void SetCoords(sLONG x, sLONG y);
  virtual void Offset(sLONG dx, sLONG dy);
  // Through SetCoords, so that a derived point sees every change.
  void SetX(sLONG x) { SetCoords(x, fY); }
  void SetY(sLONG y) { SetCoords(fX, y); }
  sLONG GetX() const { return fX; }
  sLONG GetY() const { return fY; }

 protected:
  sLONG fX = 0, fY = 0;
};

// A rectangle of the Mac toolbox: four signed 16-bit values.
struct MacRect {
  sWORD top = 0, left = 0, bottom = 0, right = 0;
};

class VShape : public VObject {
 public:
  VShape() = default;
  // A negative width or height is turned around so that the shape covers the same span.
  VShape(sLONG left, sLONG top, sLONG width, sLONG height);
  VShape(const VShape& other)
      : VObject(), fLeft(other.fLeft), fTop(other.fTop), fWidth(other.fWidth), fHeight(other.fHeight) {}
  VShape& operator=(const VShape& other) {
    fLeft = other.fLeft, fTop = other.fTop, fWidth = other.fWidth, fHeight = other.fHeight;
    return *this;
  }

  virtual void SetOrigin(sLONG x, sLONG y);
  virtual void SetSize(sLONG width, sLONG height);
  virtual bool Contains(const VPoint& point) const;
  // The point relative to the shape's top-left corner.
  virtual bool ContainsLocal(const VPoint& point) const;
  virtual void Inset(sLONG dx, sLONG dy);
  // Shapes that share only an edge intersect.
  virtual bool Intersects(const VShape& other) const;
  virtual void SetEmpty();
  virtual bool IsEmpty() const;

  // {left, top, left + width, top + height}.
  void GetWinRect(win32::RECT& out) const;
  sLONG GetLeft() const { return fLeft; }
  sLONG GetTop() const { return fTop; }
  sLONG GetWidth() const { return fWidth; }
  sLONG GetHeight() const { return fHeight; }
  sLONG GetRight() const { return sLONG(int64_t(fLeft) + fWidth); }
  sLONG GetBottom() const { return sLONG(int64_t(fTop) + fHeight); }

 protected:
  sLONG fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
};

class VRect : public VShape {
 public:
  VRect() = default;
  VRect(sLONG left, sLONG top, sLONG width, sLONG height) : VShape(left, top, width, height) {}
  VRect(const VRect& other) : VShape(other) {}
  // The four bounds of any shape, copied as they are.
  explicit VRect(const VShape& shape) : VShape(shape) {}
  // A Mac rectangle in its memory form as two words: top in the low and left in the high half
  // of the first, bottom and right likewise in the second.
  VRect(uLONG topLeft, uLONG bottomRight);
  VRect& operator=(const VRect& other) {
    VShape::operator=(other);
    return *this;
  }
  static VRect FromEdges(sLONG left, sLONG top, sLONG right, sLONG bottom);

  bool operator==(const VRect& other) const;
  bool operator!=(const VRect& other) const { return !(*this == other); }

  // Through SetOrigin and SetSize, so that derived kinds react.
  void Assign(const VShape& shape);
  // The smallest rectangle holding both (empty ones included).
  void Union(const VRect& other);
  // The common part, or (0, 0, 0, 0) when they have no area in common.
  void Intersect(const VRect& other);
  VRect& operator|=(const VRect& other) {
    Union(other);
    return *this;
  }
  VRect& operator&=(const VRect& other) {
    Intersect(other);
    return *this;
  }
  // Cut to the 16-bit plane first when it does not fit in it.
  void ToMacRect(MacRect& out) const;
};

class VRoundRect : public VRect {
 public:
  VRoundRect() = default;
  VRoundRect(sLONG left, sLONG top, sLONG width, sLONG height, sLONG cornerWidth, sLONG cornerHeight)
      : VRect(left, top, width, height), fCornerWidth(cornerWidth), fCornerHeight(cornerHeight) {}
  sLONG GetCornerWidth() const { return fCornerWidth; }
  sLONG GetCornerHeight() const { return fCornerHeight; }

 private:
  sLONG fCornerWidth = 0, fCornerHeight = 0;
};

class VOval : public VShape {
 public:
  VOval() = default;
  VOval(sLONG left, sLONG top, sLONG width, sLONG height) : VShape(left, top, width, height) {}
};

// Arcs keep their angles in a unit where a full turn is pi.
class VArc : public VShape {
 public:
  VArc() = default;
  // Angles in degrees.
  VArc(sLONG left, sLONG top, sLONG width, sLONG height, sWORD startDegrees, sWORD arcDegrees);
  // Angles already in the arc unit.
  VArc(sLONG left, sLONG top, sLONG width, sLONG height, double start, double arc);
  double GetStart() const { return fStart; }
  double GetArc() const { return fArc; }

 private:
  double fStart = 0, fArc = 0;
};

class VPie : public VArc {
 public:
  using VArc::VArc;
};

class VChord : public VArc {
 public:
  using VArc::VArc;
};

class VLine : public VShape {
 public:
  VLine() = default;
  // The end with the smaller x is the left one; the top is the left end's y.
  VLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2);
  // A positive height is a rising line; the height is kept as its absolute value.
  void SetSize(sLONG width, sLONG height) override;
  // The right end is at or above the left one.
  bool IsRising() const { return fRising; }

 private:
  bool fRising = false;
};

class VPolyLine : public VShape {
 public:
  VPolyLine() = default;
};

}  // namespace oldbox
