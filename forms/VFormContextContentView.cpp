#include "forms/VFormContextContentView.h"

#include "forms/VFormContext.h"

VFormContextContentView::~VFormContextContentView() = default;

void VFormContextContentView::DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) {
  VContentView::DoDraw(gc, updateRect);
  if (fFormContext && fFormContext->IsLoaded()) fFormContext->Draw(gc, updateRect);
}
