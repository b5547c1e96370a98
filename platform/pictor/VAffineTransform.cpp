#include "platform/pictor/VAffineTransform.h"

#include <cmath>

#include "platform/pictor/VPolygon.h"

namespace nexa {

namespace {
// first applied, then second.
VAffineTransform Compose(const VAffineTransform& first, const VAffineTransform& second) {
  const GReal a1 = first.GetScaleX(), b1 = first.GetShearY(), c1 = first.GetShearX(), d1 = first.GetScaleY();
  const GReal a2 = second.GetScaleX(), b2 = second.GetShearY(), c2 = second.GetShearX(), d2 = second.GetScaleY();
  return VAffineTransform(a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2, c1 * b2 + d1 * d2,
                          first.GetTranslateX() * a2 + first.GetTranslateY() * c2 + second.GetTranslateX(),
                          first.GetTranslateX() * b2 + first.GetTranslateY() * d2 + second.GetTranslateY());
}
}  // namespace

bool VAffineTransform::IsIdentity() const { return IsTranslation() && fTX == 0 && fTY == 0; }

void VAffineTransform::Multiply(const VAffineTransform& other, MatrixOrder order) {
  *this = order == kAffinePrepend ? Compose(other, *this) : Compose(*this, other);
}

void VAffineTransform::Translate(GReal dx, GReal dy, MatrixOrder order) {
  Multiply(VAffineTransform(1, 0, 0, 1, dx, dy), order);
}

void VAffineTransform::Scale(GReal sx, GReal sy, MatrixOrder order) {
  Multiply(VAffineTransform(sx, 0, 0, sy, 0, 0), order);
}

void VAffineTransform::Rotate(GReal degrees, MatrixOrder order) {
  // Whole quarter turns stay exact, so that rotated text lands on whole pixels.
  GReal s, c;
  const GReal turns = degrees / 90;
  if (turns == std::floor(turns)) {
    static const GReal kSin[4] = {0, 1, 0, -1};
    const int q = ((int(std::fmod(turns, 4)) % 4) + 4) % 4;
    s = kSin[q];
    c = kSin[(q + 1) % 4];
  } else {
    const GReal r = degrees * M_PI / 180;
    s = std::sin(r);
    c = std::cos(r);
  }
  Multiply(VAffineTransform(c, s, -s, c, 0, 0), order);
}

void VAffineTransform::RotateAt(GReal degrees, GReal cx, GReal cy, MatrixOrder order) {
  VAffineTransform r;
  r.Translate(-cx, -cy, kAffineAppend);
  r.Rotate(degrees, kAffineAppend);
  r.Translate(cx, cy, kAffineAppend);
  Multiply(r, order);
}

void VAffineTransform::Shear(GReal shearX, GReal shearY, MatrixOrder order) {
  Multiply(VAffineTransform(1, shearY, shearX, 1, 0, 0), order);
}

bool VAffineTransform::Inverse() {
  const GReal det = fA * fD - fB * fC;
  if (det == 0 || !std::isfinite(det)) return false;
  VAffineTransform inv(fD / det, -fB / det, -fC / det, fA / det, 0, 0);
  inv.fTX = -(fTX * inv.fA + fTY * inv.fC);
  inv.fTY = -(fTX * inv.fB + fTY * inv.fD);
  *this = inv;
  return true;
}

VPoint VAffineTransform::TransformPoint(const VPoint& p) const {
  return {fA * p.GetX() + fC * p.GetY() + fTX, fB * p.GetX() + fD * p.GetY() + fTY};
}

VPoint VAffineTransform::TransformVector(const VPoint& p) const {
  return {fA * p.GetX() + fC * p.GetY(), fB * p.GetX() + fD * p.GetY()};
}

VRect VAffineTransform::TransformRect(const VRect& r) const { return TransformPolygon(VPolygon(r)).GetBounds(); }

VPolygon VAffineTransform::TransformPolygon(const VPolygon& polygon) const {
  VPolygon out;
  for (const VPoint& p : polygon.GetPoints()) out.AddPoint(TransformPoint(p));
  return out;
}

bool VAffineTransform::operator==(const VAffineTransform& o) const {
  return fA == o.fA && fB == o.fB && fC == o.fC && fD == o.fD && fTX == o.fTX && fTY == o.fTY;
}

}  // namespace nexa
