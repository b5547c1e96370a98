#include "listbox/VGridRightGadget.h"

#include "platform/fenestra/VLookHandler.h"

using namespace nexa;

VGridRightGadget::VGridRightGadget(const VRect& bounds) : VView(bounds) {}

VGridRightGadget::~VGridRightGadget() = default;

void VGridRightGadget::DoDraw(VGraphicContext* gc, const VRect&) {
  const VRect& bounds = GetBounds();
  VLookHelper::DrawListHeader(gc, VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()), VString(), 0);
}
