#include "legacy/compat/VDragContext.h"

namespace {
// Drag events run on the GUI thread, one language process at a time.
VDragContext* gCurrent = nullptr;
}  // namespace

VDragContext::VDragContext(nexa::sLONG event, nexa::VScrap* scrap, nexa::sLONG answer, void* object)
    : fEvent(event), fScrap(scrap), fAnswer(answer), fObject(object), fOuter(gCurrent) {
  gCurrent = this;
}

VDragContext::~VDragContext() { gCurrent = fOuter; }

VDragContext* VDragContext::GetCurrent() { return gCurrent; }
