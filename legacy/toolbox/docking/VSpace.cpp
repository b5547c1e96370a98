#include "legacy/toolbox/docking/VSpace.h"

#include "legacy/toolbox/graphics/VShape.h"

namespace oldbox {

VSpace::VSpace(VView* parent, bool isSeparator) : VFrame(parent, 0, 0, 8, 8), fIsSeparator(isSeparator ? 1 : 0) {}

void VSpace::Draw(VPainter& painter) {
  if (fIsSeparator) DrawLook(painter, 15, 0, VRect(0, 0, fWidth, fHeight), nullptr, nullptr);
}

VFrame* VSpace::Clone(VView* parent, VPainter* painter) {
  auto* copy = new VSpace(parent, fIsSeparator != 0);
  copy->CopyFrom(parent, this, painter);
  return copy;
}

}  // namespace oldbox
