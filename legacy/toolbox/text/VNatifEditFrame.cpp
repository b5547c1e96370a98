#include "legacy/toolbox/text/VNatifEditFrame.h"

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VLineTextEdit.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

VNatifEditFrame::VNatifEditFrame(VControl* control, sLONG x, sLONG y, sLONG width, sLONG height)
    : VFrame(control, x, y, width > 0 ? width : 5, height > 0 ? height : 5),
      fControl(control),
      fTextFrame(new VLineTextEdit) {
  SetCursorID(1);
  SetEnabled(true);
}

VNatifEditFrame::~VNatifEditFrame() {
  if (fOwnsFilter) delete fFilter;
  delete fTextFrame;
}

void VNatifEditFrame::Draw(VPainter& painter) {
  if (fHidden || !fShown) return;
  painter.SetFillColor(0);
  painter.FillRect(0, 0, fWidth, fHeight);
  painter.SetThemeFont(5);
  fTextFrame->Draw(painter, 1, 0, fWidth - 1, fHeight);
}

void VNatifEditFrame::DefaultMouseDown(VClic& click) {
  if (!IsLive()) return;
  VComputingPainter painter;
  painter.SetThemeFont(5);
  fTextFrame->ClickAt(painter, click.GetX() - 1, click.fShift);
  Invalidate(1);
}

bool VNatifEditFrame::MouseDown(VClic& click) {
  if (click.fClickCount > 1 && fSelectAllOnDoubleClick)
    SelectAll();
  else if (fFilter)
    fFilter->HandleClick(click, *this);
  else
    DefaultMouseDown(click);
  return true;
}

bool VNatifEditFrame::MouseUp(VClic&) { return true; }

sLONG VNatifEditFrame::KeyDown(VKeySwitch& key) {
  sLONG answer = fFilter ? fFilter->HandleKey(key, *this) : (DefaultKeyDown(key) ? 1 : 0);
  Invalidate(1);
  return answer;
}

bool VNatifEditFrame::DefaultKeyDown(VKeySwitch& key) {
  const uBYTE modifiers = key.GetModifiers();
  if (((modifiers & VKeySwitch::kCommandBit) && !(modifiers & VKeySwitch::kOptionBit)) || !IsLive()) return true;
  switch (key.GetKeyCode()) {
    case kKeyTab:
    case kKeyUp:
    case kKeyDown:
    case kKeyEnter: return true;
    case kKeyReturn:
      if (!fAcceptsReturn) return true;
      break;
    default: break;
  }
  if (fTextFrame->KeyDown(key) != 0) return true;
  fModified = true;
  return false;
}

void VNatifEditFrame::LoseFocus(VFrame*) {
  if (!IsLive()) return;
  fTextFrame->SetFocused(false);
  fFocused = false;
}

void VNatifEditFrame::TakeFocus() {
  if (!fShown || fHidden) return;
  fTextFrame->SetFocused(true);
  fFocused = true;
}

void VNatifEditFrame::ActivateAll(bool flag) {
  if (IsLive()) fTextFrame->SetActive(flag);
}

bool VNatifEditFrame::AcceptsScrapType(uLONG type) { return type == MakeFourCharCode('T', 'E', 'X', 'T'); }

uLONG VNatifEditFrame::GetEditState() {
  sLONG start = 0, end = 0;
  fTextFrame->GetSelection(start, end);
  const sLONG length = fTextFrame->GetLength();
  uLONG mask = 0x10;
  if (fModified) mask |= 0x01;
  if (start != end) mask |= 0x04 | 0x08;
  if (length > 0) mask |= 0x20;
  if (length > 0 && !(start == 0 && end == length)) mask |= 0x40;
  return mask;
}

intptr_t VNatifEditFrame::Notify(VFrame* sender, sLONG message, void* data) {
  if (message < 1 || message > 7) return fParent ? fParent->Notify(sender, message, data) : 0;
  VClipScrap* scrap = VClipScrap::GetProcessScrap();
  sLONG start = 0, end = 0;
  fTextFrame->GetSelection(start, end);
  switch (message) {
    case 1: Revert(); break;
    case 3:
    case 4:
      if (start != end && scrap) {
        VStr<255> selected;
        fTextFrame->GetText(selected, start, end);
        scrap->PutText(selected);
      }
      if (message == 3) fTextFrame->SetText(VStr<255>(), start, end);
      break;
    case 5:
      if (scrap) {
        VStr<255> pasted;
        if (scrap->GetTextInto(pasted)) {
          fTextFrame->SetText(pasted, start, end);
          fTextFrame->SetSelection(start + pasted.GetLength(), start + pasted.GetLength());
        }
      }
      break;
    case 6:
      fTextFrame->SetText(VStr<255>());
      fTextFrame->SetSelection(0, 0);
      break;
    case 7: SelectAll(); break;
    default: break;
  }
  if (message == 3 || message == 5 || message == 6) fModified = true;
  Invalidate(1);
  return 1;
}

void VNatifEditFrame::SetInputFilter(VInputFilter* filter, bool owned) {
  if (fOwnsFilter && fFilter != filter) delete fFilter;
  fFilter = filter;
  fOwnsFilter = owned;
}

void VNatifEditFrame::GetSelection(sLONG& start, sLONG& end) const { fTextFrame->GetSelection(start, end); }

sLONG VNatifEditFrame::GetSelectionStart() const {
  sLONG start = 0, end = 0;
  fTextFrame->GetSelection(start, end);
  return start;
}

void VNatifEditFrame::SetSelection(sLONG start, sLONG end) {
  if (IsLive()) fTextFrame->SetSelection(start, end);
}

void VNatifEditFrame::SelectAll() { fTextFrame->SelectAll(); }

bool VNatifEditFrame::IsModified() const { return fModified || fTextFrame->IsModified(); }

void VNatifEditFrame::SetModifiedFlag(bool flag) {
  fModified = flag;
  if (!flag) fTextFrame->SetModified(false);
}

void VNatifEditFrame::SetText(const VString& text) {
  if (fFilter)
    fFilter->SetText(text, *this);
  else
    SetRawText(text);
}

void VNatifEditFrame::SetRawText(const VString& text) {
  fTextFrame->SetText(text);
  Invalidate(1);
}

void VNatifEditFrame::GetText(VString& text) const {
  if (fFilter)
    fFilter->GetText(text, *this);
  else
    GetRawText(text);
}

void VNatifEditFrame::GetRawText(VString& text) const { fTextFrame->GetText(text); }

void VNatifEditFrame::Revert() {
  VStr<255> value;
  if (fControl && fControl->GetCommand()) fControl->GetCommand()->GetValueText(value);
  SetText(value);
  fModified = false;
}

}  // namespace oldbox
