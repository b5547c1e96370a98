#include "design/VEditInPlace.h"

#include "platform/fenestra/VEvent.h"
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
  // Return ends the typing as Enter does (a label typed and Return kept no line break at its
  // end); Shift+Return breaks the line.
  if (event && (event->GetKeyCode() == kKeyEnter || (event->GetKeyCode() == kKeyReturn && !event->IsShiftKeyDown())))
    return false;
  if (event && event->GetKeyCode() == kKeyReturn) {
    VRefPtr<VKeyEvent> plain = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, kKeyReturn, event->GetText(), 0));
    return VStyledTextEditView::DoKeyDown(plain.Get());
  }
  return VStyledTextEditView::DoKeyDown(event);
}
