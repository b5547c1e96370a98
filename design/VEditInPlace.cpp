#include "design/VEditInPlace.h"

#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

VEditInPlace::VEditInPlace(VView* parent, const VRect& bounds, const VString& text)
    : VStyledTextEditView(parent,
                          kTextSelectable | kTextEntryAllowed | kTextVisible | kTextMultiLine | kTextWordWrap,
                          bounds) {
  SetText(text);
}

void VEditInPlace::SetMaxSize(sLONG width, sLONG height) {
  maxWidth = width;
  maxHeight = height;
  const VRect& b = GetBounds();
  const GReal dw = b.GetWidth() >= width ? width - b.GetWidth() : 0;
  const GReal dh = b.GetHeight() >= height ? height - b.GetHeight() : 0;
  if (dw != 0 || dh != 0) SetSize(b.GetWidth() + dw, b.GetHeight() + dh);
}

bool VEditInPlace::DoKeyDown(VKeyEvent* event) {
  if (event && event->GetKeyCode() == kKeyEnter) return false;
  return VStyledTextEditView::DoKeyDown(event);
}
