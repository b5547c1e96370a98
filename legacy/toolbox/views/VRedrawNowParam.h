#pragma once
// The data of the redraw-now notification (-960): a flag value and the rectangle to redraw at
// once (window coordinates), or none.
#include "legacy/toolbox/graphics/VShape.h"

namespace oldbox {

class VRedrawNowParam : public VObject {
 public:
  explicit VRedrawNowParam(sLONG value) : fValue(uBYTE(value)) {}
  ~VRedrawNowParam() override { delete fRect; }
  VRedrawNowParam(const VRedrawNowParam&) = delete;
  VRedrawNowParam& operator=(const VRedrawNowParam&) = delete;

  // A copy of the shape's bounds; null drops the rectangle.
  void SetRect(const VShape* shape) {
    delete fRect;
    fRect = shape ? new VRect(shape->GetLeft(), shape->GetTop(), shape->GetWidth(), shape->GetHeight()) : nullptr;
  }
  const VRect* GetRect() const { return fRect; }
  uBYTE GetValue() const { return fValue; }

 private:
  uBYTE fValue = 0;
  VRect* fRect = nullptr;
};

}  // namespace oldbox
