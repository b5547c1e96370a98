#include "legacy/toolbox/graphics/VShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace oldbox {

namespace {

// Sums of coordinates wrap as the 32-bit fields they are stored in.
sLONG Add(sLONG a, sLONG b) { return sLONG(uLONG(a) + uLONG(b)); }
sLONG Sub(sLONG a, sLONG b) { return sLONG(uLONG(a) - uLONG(b)); }

}  // namespace

void VPoint::GetCoords(sLONG& x, sLONG& y) const { x = fX, y = fY; }
void VPoint::SetCoords(sLONG x, sLONG y) { fX = x, fY = y; }
void VPoint::Offset(sLONG dx, sLONG dy) { SetCoords(Add(fX, dx), Add(fY, dy)); }

VShape::VShape(sLONG left, sLONG top, sLONG width, sLONG height)
    : fLeft(left), fTop(top), fWidth(width), fHeight(height) {
  if (fWidth < 0) fWidth = Sub(0, fWidth), fLeft = Sub(fLeft, fWidth);
  if (fHeight < 0) fHeight = Sub(0, fHeight), fTop = Sub(fTop, fHeight);
}

void VShape::SetOrigin(sLONG x, sLONG y) { fLeft = x, fTop = y; }
void VShape::SetSize(sLONG width, sLONG height) { fWidth = width, fHeight = height; }

bool VShape::Contains(const VPoint& p) const {
  return p.GetX() >= fLeft && int64_t(p.GetX()) < int64_t(fLeft) + fWidth && p.GetY() >= fTop &&
         int64_t(p.GetY()) < int64_t(fTop) + fHeight;
}

bool VShape::ContainsLocal(const VPoint& p) const {
  return p.GetX() >= 0 && p.GetX() < fWidth && p.GetY() >= 0 && p.GetY() < fHeight;
}

void VShape::Inset(sLONG dx, sLONG dy) {
  fLeft = Add(fLeft, dx), fWidth = sLONG(int64_t(fWidth) - 2 * int64_t(dx));
  fTop = Add(fTop, dy), fHeight = sLONG(int64_t(fHeight) - 2 * int64_t(dy));
}

bool VShape::Intersects(const VShape& o) const {
  return int64_t(fLeft) <= int64_t(o.fLeft) + o.fWidth && int64_t(fTop) <= int64_t(o.fTop) + o.fHeight &&
         int64_t(fLeft) + fWidth >= o.fLeft && int64_t(fTop) + fHeight >= o.fTop;
}

void VShape::SetEmpty() { fLeft = fTop = fWidth = fHeight = 0; }
bool VShape::IsEmpty() const { return fWidth <= 0 || fHeight <= 0; }

void VShape::GetWinRect(win32::RECT& out) const { out = win32::RECT{fLeft, fTop, GetRight(), GetBottom()}; }

VRect::VRect(uLONG topLeft, uLONG bottomRight) {
  const sLONG top = sWORD(topLeft & 0xFFFF), left = sWORD(topLeft >> 16);
  const sLONG bottom = sWORD(bottomRight & 0xFFFF), right = sWORD(bottomRight >> 16);
  fLeft = left, fTop = top, fWidth = right - left, fHeight = bottom - top;
}

VRect VRect::FromEdges(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  return VRect(left, top, Sub(right, left), Sub(bottom, top));
}

bool VRect::operator==(const VRect& o) const {
  return fLeft == o.fLeft && fTop == o.fTop && fWidth == o.fWidth && fHeight == o.fHeight;
}

void VRect::Assign(const VShape& shape) {
  SetOrigin(shape.GetLeft(), shape.GetTop());
  SetSize(shape.GetWidth(), shape.GetHeight());
}

void VRect::Union(const VRect& o) {
  const int64_t left = std::min(fLeft, o.fLeft), top = std::min(fTop, o.fTop);
  const int64_t right = std::max(int64_t(fLeft) + fWidth, int64_t(o.fLeft) + o.fWidth);
  const int64_t bottom = std::max(int64_t(fTop) + fHeight, int64_t(o.fTop) + o.fHeight);
  SetOrigin(sLONG(left), sLONG(top));
  SetSize(sLONG(right - left), sLONG(bottom - top));
}

void VRect::Intersect(const VRect& o) {
  const int64_t left = std::max(fLeft, o.fLeft), top = std::max(fTop, o.fTop);
  const int64_t right = std::min(int64_t(fLeft) + fWidth, int64_t(o.fLeft) + o.fWidth);
  const int64_t bottom = std::min(int64_t(fTop) + fHeight, int64_t(o.fTop) + o.fHeight);
  if (left < right && top < bottom) {
    SetOrigin(sLONG(left), sLONG(top));
    SetSize(sLONG(right - left), sLONG(bottom - top));
  } else {
    SetOrigin(0, 0);
    SetSize(0, 0);
  }
}

void VRect::ToMacRect(MacRect& out) const {
  VRect r(*this);
  const int64_t right = int64_t(fLeft) + fWidth, bottom = int64_t(fTop) + fHeight;
  if (!(std::llabs(right) <= 32767 && std::llabs(bottom) <= 32767 && fLeft >= -32768 && fTop >= -32768)) {
    VRect plane(-32768, -32768, 65535, 65535);
    plane.Intersect(*this);
    r = plane;
  }
  out.top = sWORD(r.fTop);
  out.left = sWORD(r.fLeft);
  out.bottom = sWORD(int64_t(r.fTop) + r.fHeight);
  out.right = sWORD(int64_t(r.fLeft) + r.fWidth);
}

VArc::VArc(sLONG left, sLONG top, sLONG width, sLONG height, sWORD startDegrees, sWORD arcDegrees)
    : VShape(left, top, width, height) {
  double start = double(startDegrees % 360);
  if (start < 0) start = 360 - start;
  fStart = start * M_PI / 360;
  fArc = double(arcDegrees % 360) * M_PI / 360;
}

VArc::VArc(sLONG left, sLONG top, sLONG width, sLONG height, double start, double arc)
    : VShape(left, top, width, height) {
  fStart = std::fmod(start, M_PI);
  if (fStart < 0) fStart = M_PI - fStart;
  fArc = std::fmod(arc, M_PI);
}

VLine::VLine(sLONG x1, sLONG y1, sLONG x2, sLONG y2) {
  if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
  fLeft = x1;
  fWidth = Sub(x2, x1);
  fTop = y1;
  fHeight = sLONG(std::llabs(int64_t(y2) - y1));
  fRising = y2 <= y1;
}

void VLine::SetSize(sLONG width, sLONG height) {
  fRising = height >= 0;
  fWidth = width;
  fHeight = sLONG(std::llabs(int64_t(height)));
}

}  // namespace oldbox
