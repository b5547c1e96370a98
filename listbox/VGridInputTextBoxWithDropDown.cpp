#include "listbox/VGridInputTextBoxWithDropDown.h"

#include <algorithm>

#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VGridInputTextBoxWithDropDown::VGridInputTextBoxWithDropDown(sLONG col, sLONG row, std::vector<VString> choices)
    : VGridInputTextBox(col, row), fChoices(std::move(choices)) {}

VGridInputTextBoxWithDropDown::~VGridInputTextBoxWithDropDown() {
  // Its closing is no message any more.
  fCloseRequested = true;
  if (fPopup && fPopup->IsDropped()) fPopup->Cancel();
}

bool VGridInputTextBoxWithDropDown::ChooseIndex(sLONG n) {
  if (n < 1 || n > sLONG(fChoices.size())) return false;
  // Typed over, not loaded: the edit still compares with the value it began with.
  SetText(fChoices[size_t(n - 1)]);
  SelectAll();
  return true;
}

sLONG VGridInputTextBoxWithDropDown::GetChosenIndex() const {
  for (size_t i = 0; i < fChoices.size(); ++i)
    if (fChoices[i].EqualToStringRaw(GetText())) return sLONG(i + 1);
  return 0;
}

bool VGridInputTextBoxWithDropDown::OpenPopup(const VRect& globalBounds, const VPoint& globalPoint) {
  if (fChoices.empty()) return false;
  fCloseRequested = true;
  if (fPopup && fPopup->IsDropped()) fPopup->Cancel();
  fCloseRequested = false;
  fPopup = std::make_unique<VDropDown>(this, fChoices, GetText(), globalBounds, true, true);
  fPopup->SetTextColor(VColor(0, 0, 0));
  fPopup->SetAlignment(fPopupAlign);
  if (!fPopup->Show(globalPoint, -1)) {
    fPopup.reset();
    return false;
  }
  return true;
}

VRect VGridInputTextBoxWithDropDown::GetButtonRect(const VRect& cell) {
  const GReal w = VLookHelper::GetDropDownButtonWidth();
  return VRect(cell.GetRight() - w, cell.GetY() + 2, w, std::max<GReal>(cell.GetHeight() - 4, 0));
}

bool VGridInputTextBoxWithDropDown::DoMouseDown(const VRect& cell, const VPoint& point, const VRect& globalCell,
                                                const VPoint& globalPoint) {
  if (!GetButtonRect(cell).HitTest(point)) return false;
  OpenPopup(globalCell, globalPoint);
  return true;
}

void VGridInputTextBoxWithDropDown::DoFrameMessage(sLONG message, sLONG index) {
  if (fCloseRequested) return;
  if (message == kMessageChosen && ChooseIndex(index + 1)) SetModified(true);
  if (message == kMessageChosen || message == kMessageClosed) fCloseRequested = true;
}

void VGridInputTextBoxWithDropDown::DoFrameIdle() {
  if (fPopup && !fCloseRequested) fPopup->ProcessIdle();
  if (fPopup && fCloseRequested) {
    if (fPopup->IsDropped()) fPopup->Cancel();
    fPopup.reset();
  }
  fCloseRequested = false;
}

bool VGridInputTextBoxWithDropDown::HandleDroppedKey(VKeyEvent* event) {
  return event && IsPopupOpen() && !fCloseRequested && fPopup->HandleKey(event);
}

sLONG VGridInputTextBoxWithDropDown::HandleKey(sLONG keyCode, const VString& characters, bool shift) {
  if (keyCode != 38 && keyCode != 40) return VGridInputTextBox::HandleKey(keyCode, characters, shift);
  if (fChoices.empty()) return kKeyLeft;
  // From a text that is no choice, down goes to the first and up to the last.
  const sLONG n = sLONG(fChoices.size()), at = GetChosenIndex();
  const sLONG next = at == 0 ? (keyCode == 40 ? 1 : n) : std::clamp<sLONG>(at + (keyCode == 40 ? 1 : -1), 1, n);
  if (next != at && ChooseIndex(next)) SetModified(true);
  return kKeyTaken;
}

void VGridInputTextBoxWithDropDown::Draw(VGraphicContext* gc, const VRect& cell, const VGridFont& font) const {
  if (!gc) return;
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(cell);
  VLookHelper::DrawDropDown(gc, VRect(cell.GetX(), cell.GetY(), cell.GetWidth(), std::max<GReal>(cell.GetHeight() - 1, 0)),
                            VString(), 0);
  // The text keeps clear of the button.
  VRect text = cell;
  text.SetWidth(std::max<GReal>(cell.GetWidth() - VLookHelper::GetDropDownButtonWidth() - 1, 0));
  VGridInputTextBox::Draw(gc, text, font);
}
