#pragma once
// A mouse event as frames receive it: the point in the receiving frame's coordinates (moved
// in place as the click goes down the tree), the screen point, the time, the click count and
// the modifiers, and the signed notch count of a wheel turn.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VClic : public VObject {
 public:
  // The current state: the pointer's screen place, the time, the buttons and modifiers.
  VClic();
  VClic(sLONG x, sLONG y, bool buttonUp = false, sLONG clickCount = 1);
  VClic(const VClic& other) = default;
  VClic& operator=(const VClic& other) = default;
  void CopyFrom(const VClic& other) { *this = other; }

  sLONG GetX() const { return fX; }
  sLONG GetY() const { return fY; }
  void SetCoords(sLONG x, sLONG y) {
    fX = x;
    fY = y;
  }
  void Offset(sLONG dx, sLONG dy) {
    fX += dx;
    fY += dy;
  }

  sLONG fX = 0, fY = 0;
  sLONG fScreenX = 0, fScreenY = 0;
  uLONG fTicks = 0;
  sLONG fClickCount = 0;
  bool fButtonUp = false;
  bool fRightButton = false;
  bool fContext = false;
  bool fCommand = false;
  bool fOption = false;
  bool fShift = false;
  sWORD fWheel = 0;
};

}  // namespace oldbox
