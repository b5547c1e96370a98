#pragma once
#include "platform/pictor/VRect.h"

namespace nexa {

class VPolygon;

// Which side a new transform goes: prepended transforms apply to points first, appended ones
// after the existing transform.
enum MatrixOrder : sLONG { kAffinePrepend = 0, kAffineAppend = 1 };

// A 2-D affine transform. A point (x, y) maps to
//   x' = a x + c y + tx,  y' = b x + d y + ty
// (Cairo's layout; the six values in constructor order a, b, c, d, tx, ty).
class VAffineTransform {
 public:
  VAffineTransform() = default;
  VAffineTransform(GReal a, GReal b, GReal c, GReal d, GReal tx, GReal ty)
      : fA(a), fB(b), fC(c), fD(d), fTX(tx), fTY(ty) {}

  void MakeIdentity() { *this = VAffineTransform(); }
  bool IsIdentity() const;
  // Only a translation (the linear part is the identity).
  bool IsTranslation() const { return fA == 1 && fB == 0 && fC == 0 && fD == 1; }

  GReal GetScaleX() const { return fA; }
  GReal GetShearY() const { return fB; }
  GReal GetShearX() const { return fC; }
  GReal GetScaleY() const { return fD; }
  GReal GetTranslateX() const { return fTX; }
  GReal GetTranslateY() const { return fTY; }
  void SetValues(GReal a, GReal b, GReal c, GReal d, GReal tx, GReal ty) { *this = VAffineTransform(a, b, c, d, tx, ty); }

  void Multiply(const VAffineTransform& other, MatrixOrder order = kAffinePrepend);
  void Translate(GReal dx, GReal dy, MatrixOrder order = kAffinePrepend);
  void Scale(GReal sx, GReal sy, MatrixOrder order = kAffinePrepend);
  // Degrees, clockwise on a screen (y down).
  void Rotate(GReal degrees, MatrixOrder order = kAffinePrepend);
  // Rotation about a centre.
  void RotateAt(GReal degrees, GReal cx, GReal cy, MatrixOrder order = kAffinePrepend);
  void Shear(GReal shearX, GReal shearY, MatrixOrder order = kAffinePrepend);
  // False, and the transform unchanged, when it cannot be inverted.
  bool Inverse();

  VPoint TransformPoint(const VPoint& point) const;
  VPoint TransformVector(const VPoint& vector) const;  // without the translation
  // The bounding box of the transformed rectangle.
  VRect TransformRect(const VRect& rect) const;
  VPolygon TransformPolygon(const VPolygon& polygon) const;

  bool operator==(const VAffineTransform& other) const;
  bool operator!=(const VAffineTransform& other) const { return !(*this == other); }

 private:
  GReal fA = 1, fB = 0, fC = 0, fD = 1, fTX = 0, fTY = 0;
};

}  // namespace nexa
