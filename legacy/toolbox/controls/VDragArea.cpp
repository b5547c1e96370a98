#include "legacy/toolbox/controls/VDragArea.h"

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VClic.h"

namespace oldbox {

VDragArea::VDragArea(VView* parent, VPainter* painter) : VControl(parent, 0) { (void)painter; }

// Whatever the draw mode, activity or enabled state: a grip always looks the same.
void VDragArea::Draw(VPainter& painter) { painter.DrawThemeFrame(14, 0, 0, 0, fWidth, fHeight, nullptr, nullptr); }

bool VDragArea::MouseDown(VClic& click) { return Notify(this, kMsgGripDragBegins, &click) != 0; }

VControl* VDragArea::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VDragArea(newParent, painter);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

}  // namespace oldbox
