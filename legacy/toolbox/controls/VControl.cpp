#include "legacy/toolbox/controls/VControl.h"

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VMouseTracker.h"

namespace oldbox {

VControl::VControl(VView* parent, sLONG command) : VView(parent) { SetCommand(command); }

VControl::~VControl() {
  if (fCommand) fCommand->RemoveListener(this);
}

void VControl::SetCommand(sLONG number) {
  if (fCommand) fCommand->RemoveListener(this);
  fCommand = nullptr;
  if (number == 0) return;
  if (VCommand* command = FindCommand(number)) {
    fCommand = command;
    command->AddListener(this);
    SetActive(command->IsEnabled(), 1);
  }
}

sLONG VControl::GetCommandID() const { return fCommand ? fCommand->GetID() : 0; }

void VControl::SetVisible(bool flag) {
  if (flag == fShown) return;
  VView::SetVisible(flag);
  CommandChanged(1);
}

bool VControl::MouseDown(VClic&) {
  if (fCommand && fParent) Notify(this, fCommand->GetID(), nullptr);
  EndTips();
  return true;
}

bool VControl::IsEnabled() const { return fShown && fActive && fEnabled && !fHidden; }

void VControl::Idle(bool mouseDown) {
  VTip* tip = VTip::GetProcessTip();
  const uLONG now = VMouseTracker::Get().GetTicks();
  const uLONG delay = uLONG(VSystem::GetTipDelay());
  if (fTipState == 1) {
    if (mouseDown || !fCommand || !Notify(this, kMsgIsWindowActive, nullptr)) return;
    if (now - fTipStart < delay) return;
    VStr<255> text;
    fCommand->GetText(text);
    if (VShortcut* shortcut = FindShortcut(fCommand->GetID())) {
      VStr<80> keys;
      shortcut->GetText(keys);
      text.AppendCString(" (", kCharSetAnsi);
      text.CopyCharsFrom(keys);
      text.AppendCString(")", kCharSetAnsi);
    }
    if (text.GetLength() == 0) return;
    if (tip) tip->Show(text, this, nullptr, nullptr);
    fTipState = 2;
  } else if (fTipState == 2) {
    sLONG x = 0, y = 0;
    GetMousePosition(x, y);
    if (x < 0 || x > fWidth || y < 0 || y > fHeight) {
      if (tip) tip->SetUserActed(false);
      fTipState = 0;
    } else if (now - fTipStart > 10 * delay) {
      if (tip) tip->SetUserActed(false);
      fTipState = 3;
    }
  }
}

void VControl::UpdateCursor(VClic& click) {
  VView::UpdateCursor(click);
  fTipStart = VMouseTracker::Get().GetTicks();
  VTip* tip = VTip::GetProcessTip();
  if (!tip || !tip->HasUserActed()) fTipStart -= uLONG(VSystem::GetTipDelay());
  if (fTipState != 2 && fTipState != -1) fTipState = 1;
}

void VControl::MouseMove(VClic& click) {
  VView::MouseMove(click);
  if (fTipState == 1) fTipStart = VMouseTracker::Get().GetTicks();
}

void VControl::MouseLeave() {
  if (fTipState == -1) return;
  if (fTipState == 2)
    if (VTip* tip = VTip::GetProcessTip()) tip->SetUserActed(false);
  fTipState = 0;
}

VControl* VControl::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VControl(newParent, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VControl::CopyFrom(VView*, const VControl& source, VPainter*) {
  SetPosition(source.fX, source.fY, 0);
  SetSize(source.fWidth, source.fHeight, 0);
  if (source.fTitle) SetTitle(*source.fTitle);
  if (fCommand) fCommand->RemoveListener(this);
  fCommand = source.fCommand;
  if (fCommand) {
    fCommand->AddListener(this);
    SetActive(fCommand->IsEnabled(), 1);
  }
}

void VControl::EnsureCommandValue() {
  if (fCommand && !fCommand->GetValue()) fCommand->SetLongValue(nullptr, 0, 1);
}

void VControl::EnsureLongCommandValue() {
  if (!fCommand) return;
  VValue* value = fCommand->GetValue();
  if (value && value->GetValueKind() == kValueLong) return;
  auto* converted = new VLong(0);
  if (value) converted->FromValue(*value);
  fCommand->SetValue(this, converted, true, 1);
}

void VControl::GetCommandValue(VString& target) {
  EnsureCommandValue();
  if (fCommand)
    fCommand->GetValueText(target);
  else
    target.Clear();
}

void VControl::CommandChanged(sLONG mode) {
  fValueChanged = true;
  if (!fHidden && fShown && fDisplayed) Invalidate(mode);
}

void VControl::SetActive(bool flag, sLONG mode) {
  if (flag == fActive) return;
  fActive = flag;
  if (fShown && !fHidden) Invalidate(mode);
}

void VControl::DrawNow(VPainter& painter) { Draw(painter); }

bool VControl::IsMouseInside() {
  sLONG x = 0, y = 0;
  GetMousePosition(x, y);
  return ContainsLocal(x, y);
}

}  // namespace oldbox
