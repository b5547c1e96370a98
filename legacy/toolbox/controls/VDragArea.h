#pragma once
// The grip of a tool bar: a control without command, value or state that, when pressed, asks
// its parent to start dragging the bar (-992 with the click).
#include "legacy/toolbox/controls/VControl.h"

namespace oldbox {

enum : sLONG { kMsgGripDragBegins = -992 };

class VDragArea : public VControl {
 public:
  // The painter is not needed: the look draws the grip at any size.
  VDragArea(VView* parent, VPainter* painter);

  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  sLONG GetCursorID(VClic& click) override {
    (void)click;
    return 9001;
  }
  VControl* Clone(VView* newParent, VPainter* painter) override;
};

}  // namespace oldbox
