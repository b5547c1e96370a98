#pragma once
#include "platform/pictor/VPoint.h"

namespace nexa {

// A rectangle: its top-left corner, width and height. A rectangle with no width or no height is
// empty; a negative width or height counts as empty too.
class VRect {
 public:
  VRect() = default;
  VRect(GReal x, GReal y, GReal width, GReal height) : fX(x), fY(y), fWidth(width), fHeight(height) {}

  void Assign(GReal x, GReal y, GReal width, GReal height) { fX = x; fY = y; fWidth = width; fHeight = height; }
  // From the four edges.
  void AssignEdges(GReal left, GReal top, GReal right, GReal bottom);
  static VRect FromEdges(GReal left, GReal top, GReal right, GReal bottom);

  GReal GetX() const { return fX; }
  GReal GetY() const { return fY; }
  GReal GetWidth() const { return fWidth; }
  GReal GetHeight() const { return fHeight; }
  GReal GetLeft() const { return fX; }
  GReal GetTop() const { return fY; }
  GReal GetRight() const { return fX + fWidth; }
  GReal GetBottom() const { return fY + fHeight; }
  VPoint GetTopLeft() const { return {fX, fY}; }
  VPoint GetBotRight() const { return {fX + fWidth, fY + fHeight}; }
  VPoint GetCenter() const { return {fX + fWidth / 2, fY + fHeight / 2}; }

  void SetX(GReal x) { fX = x; }
  void SetY(GReal y) { fY = y; }
  void SetWidth(GReal width) { fWidth = width; }
  void SetHeight(GReal height) { fHeight = height; }
  void SetPosTo(GReal x, GReal y) { fX = x; fY = y; }
  void SetSizeTo(GReal width, GReal height) { fWidth = width; fHeight = height; }
  // Each edge moves alone; the opposite edge stays.
  void SetLeft(GReal left) { fWidth += fX - left; fX = left; }
  void SetTop(GReal top) { fHeight += fY - top; fY = top; }
  void SetRight(GReal right) { fWidth = right - fX; }
  void SetBottom(GReal bottom) { fHeight = bottom - fY; }

  bool IsEmpty() const { return !(fWidth > 0) || !(fHeight > 0); }
  // Half-open: the right and bottom edges are outside.
  bool HitTest(const VPoint& point) const;
  bool Contains(const VRect& other) const;
  bool Overlaps(const VRect& other) const;  // a common part of positive area

  void Offset(GReal dx, GReal dy) { fX += dx; fY += dy; }
  // Positive values shrink the rectangle on every side.
  void Inset(GReal dx, GReal dy);
  // The common part; an empty rectangle at the origin when there is none. Answers whether
  // something is left.
  bool Intersect(const VRect& other);
  // The smallest rectangle holding both; an empty rectangle adds nothing.
  void Union(const VRect& other);
  // Whole coordinates that cover the rectangle: left and top rounded down, right and bottom up.
  void NormalizeToInt();

  // The legacy form: four signed 16-bit values top, left, bottom, right (rounded as
  // NormalizeToInt and clamped to 16 bits).
  void ToMacRect(sWORD& top, sWORD& left, sWORD& bottom, sWORD& right) const;
  void FromMacRect(sWORD top, sWORD left, sWORD bottom, sWORD right);

  bool operator==(const VRect& other) const;
  bool operator!=(const VRect& other) const { return !(*this == other); }

 private:
  GReal fX = 0;
  GReal fY = 0;
  GReal fWidth = 0;
  GReal fHeight = 0;
};

}  // namespace nexa
