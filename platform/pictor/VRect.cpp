#include "platform/pictor/VRect.h"

#include <algorithm>
#include <cmath>

namespace nexa {

namespace {
sWORD ClampToWord(GReal v) {
  if (!(v >= -32768)) return -32768;  // NaN too
  if (v > 32767) return 32767;
  return sWORD(v);
}
}  // namespace

void VRect::AssignEdges(GReal left, GReal top, GReal right, GReal bottom) {
  fX = left;
  fY = top;
  fWidth = right - left;
  fHeight = bottom - top;
}

VRect VRect::FromEdges(GReal left, GReal top, GReal right, GReal bottom) {
  VRect r;
  r.AssignEdges(left, top, right, bottom);
  return r;
}

bool VRect::HitTest(const VPoint& p) const {
  return p.GetX() >= fX && p.GetX() < GetRight() && p.GetY() >= fY && p.GetY() < GetBottom();
}

bool VRect::Contains(const VRect& o) const {
  return o.fX >= fX && o.fY >= fY && o.GetRight() <= GetRight() && o.GetBottom() <= GetBottom();
}

bool VRect::Overlaps(const VRect& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  return std::max(fX, o.fX) < std::min(GetRight(), o.GetRight()) &&
         std::max(fY, o.fY) < std::min(GetBottom(), o.GetBottom());
}

void VRect::Inset(GReal dx, GReal dy) {
  fX += dx;
  fY += dy;
  fWidth -= 2 * dx;
  fHeight -= 2 * dy;
}

bool VRect::Intersect(const VRect& o) {
  GReal left = std::max(fX, o.fX), top = std::max(fY, o.fY);
  GReal right = std::min(GetRight(), o.GetRight()), bottom = std::min(GetBottom(), o.GetBottom());
  if (IsEmpty() || o.IsEmpty() || !(right > left) || !(bottom > top)) {
    Assign(0, 0, 0, 0);
    return false;
  }
  AssignEdges(left, top, right, bottom);
  return true;
}

void VRect::Union(const VRect& o) {
  if (o.IsEmpty()) return;
  if (IsEmpty()) {
    *this = o;
    return;
  }
  AssignEdges(std::min(fX, o.fX), std::min(fY, o.fY), std::max(GetRight(), o.GetRight()),
              std::max(GetBottom(), o.GetBottom()));
}

void VRect::NormalizeToInt() {
  AssignEdges(std::floor(fX), std::floor(fY), std::ceil(GetRight()), std::ceil(GetBottom()));
}

void VRect::ToMacRect(sWORD& top, sWORD& left, sWORD& bottom, sWORD& right) const {
  VRect r(*this);
  r.NormalizeToInt();
  top = ClampToWord(r.fY);
  left = ClampToWord(r.fX);
  bottom = ClampToWord(r.GetBottom());
  right = ClampToWord(r.GetRight());
}

void VRect::FromMacRect(sWORD top, sWORD left, sWORD bottom, sWORD right) { AssignEdges(left, top, right, bottom); }

bool VRect::operator==(const VRect& o) const {
  return fX == o.fX && fY == o.fY && fWidth == o.fWidth && fHeight == o.fHeight;
}

}  // namespace nexa
