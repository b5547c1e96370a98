#include "forms/themes/VIObj.h"

#include "forms/themes/GCVI_Handler.h"

void VIObj::SetKind(nexa::sLONG kind, bool enabled) {
  drawKind = kind;
  state = enabled ? state | kVIEnabled : state & ~nexa::uLONG(kVIEnabled);
}

void VIObj::Draw(nexa::VGraphicContext* context, GCVI_Handler* given) {
  GCVI_Handler* p = painter ? painter : given ? given : GCVI_Handler::GetBasePainter();
  p->DrawControl(context, *this);
}
