#include "legacy/toolbox/controls/VCheckBox.h"

#include <algorithm>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/views/VMouseTracker.h"

namespace oldbox {

namespace {
constexpr uLONG kCheckType = MakeFourCharCode('X', 'C', 'H', 'K');
}

VCheckRadioButton::VCheckRadioButton(VView* parent) : VControl(parent, 0) { SetTransparent(true); }

VCheckRadioButton::VCheckRadioButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, 0) {
  SetTransparent(true);
  if (command != 0) SetCommand(command);
  if (!file || number == 0) return;
  VControlRecord record;
  if (!record.Read(file, kCheckType, number, 55)) {
    SetPosition(0, 0, 0);
    SetSize(120, 20, 0);
    return;
  }
  if (command == 0) SetCommand(record.Long(0));
  fTriState = record.Byte(54) & 0x80;
  sLONG width = record.Long(12), height = record.Long(16);
  VStr<255> title;
  record.Title(title, 20, 32);
  if (title.GetLength() > 0) {
    SetTitle(title);
    if (painter) {
      painter->SetThemeFont(2);
      width = std::max(width, sLONG(painter->GetStringWidth(title)) + 24);
    }
  }
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(width ? width : 120, height ? height : 20, 1);
}

void VCheckRadioButton::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  sLONG state = 0;
  if (fTrackState != kNoTrackState) {
    state = fTrackState;
  } else if (fDrawMode == 0) {
    state = fCommand ? fCommand->GetLongValue() : 0;
    if (!fCommand || !fActive) state = state == 1 ? -95 : state == 2 ? -94 : -96;
  }
  painter.DrawThemeFrame(uLONG(fLookKind), state, 0, 0, fWidth, fHeight, GetTitle(), nullptr);
}

sLONG VCheckRadioButton::NextValue(sLONG current) const {
  if (current == 1) return fTriState ? 2 : (StaysCheckedOnClick() ? 1 : 0);
  if (current == 2) return 0;
  return 1;
}

bool VCheckRadioButton::MouseDown(VClic&) {
  if (!fActive || !fCommand) return true;
  EnsureCommandValue();
  sLONG current = fCommand->GetLongValue();
  sLONG pressed = current == 1 ? -99 : current == 2 ? -97 : -100;
  if (current != 1 && current != 2) current = 0;
  const sLONG next = NextValue(current);
  const sWORD look = GetLookKind();
  // The look's state while the mouse is held, drawn at once.
  auto show = [this](sLONG state) {
    fTrackState = state;
    Invalidate(2);
  };
  VMouseTracker& tracker = VMouseTracker::Get();
  bool inside = false;
  do {
    if (IsMouseInside() != inside) {
      inside = !inside;
      show(inside ? pressed : current);
    }
    tracker.Pass();
  } while (tracker.IsButtonDown() && !tracker.QuitOrdered());
  // Ended by the quit: released outside, nothing changed.
  if (tracker.QuitOrdered()) inside = false;
  if (inside) show(next);
  fTrackState = kNoTrackState;
  if (inside && next != current) {
    fCommand->SetLongValue(this, next, 1);
    Notify(this, fCommand->GetID(), nullptr);
    if ((look == 4 || look == 5) && next == 0) Invalidate(2);
  }
  EndTips();
  return true;
}

void VCheckRadioButton::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VControl::CopyFrom(newParent, source, painter);
  if (const auto* other = dynamic_cast<const VCheckRadioButton*>(&source)) {
    fTriState = other->fTriState;
    fLookKind = other->fLookKind;
  }
}

void VCheckRadioButton::EnsureCommandValue() { EnsureLongCommandValue(); }

VControl* VCheckBox::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VCheckBox(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

VControl* VRadioButton::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VRadioButton(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

}  // namespace oldbox
