#include "legacy/toolbox/controls/VPushButton.h"

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VMouseTracker.h"

namespace oldbox {

namespace {

constexpr uLONG kButtonType = MakeFourCharCode('X', 'B', 'U', 'T');
constexpr uLONG kIconFamilyType = MakeFourCharCode('X', 'I', 'C', '#');
// The last copied member of a group being copied.
VPushButton* gOpenGroupMember = nullptr;

bool HoverLookByDefault() {
  switch (VSystem::GetSystemVersion()) {
    case 7:
    case 8:
    case 10:
    case 11:
    case 12: return true;
    default: return false;
  }
}

VIcon* NewIcon(VPainter* painter, VResourceFile* file, sWORD id) { return id ? new VIcon(painter, file, id) : nullptr; }

}  // namespace

VPushButton::VPushButton(VView* parent) : VControl(parent, 0), fHoverLook(HoverLookByDefault()) {}

VPushButton::VPushButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, command), fHoverLook(HoverLookByDefault()) {
  if (file && number != 0) ReadResource(painter, file, number, command);
}

void VPushButton::TakeTitle(const VString& title, VPainter* painter, sLONG& width, sLONG& height) {
  if (title.GetLength() == 0) return;
  SetTitle(title);
  if (!painter) return;
  // Measured in font kind 2 whatever the second font says.
  painter->SetThemeFont(2);
  width += sLONG(painter->GetStringWidth(title)) + 16;
  height = std::max<sLONG>(height, painter->GetLineHeight() + 4);
}

VPushButton::VPushButton(VView* parent, VPainter* painter, VIcon* icon, const VString& title, sLONG command)
    : VControl(parent, command), fIcon(icon), fOwnsIcons(icon != nullptr), fHoverLook(HoverLookByDefault()) {
  sLONG width = 0, height = 0;
  if (icon) {
    width = icon->GetWidth() + 4;
    height = icon->GetHeight() + 4;
  }
  TakeTitle(title, painter, width, height);
  SetPosition(0, 0, 0);
  SetSize(width ? width : 16, height ? height : 16, 0);
}

VPushButton::~VPushButton() {
  if (fGroupCommand) fGroupCommand->RemoveListener(this);
  if (gOpenGroupMember == this) gOpenGroupMember = nullptr;
  if (fOwnsIcons) {
    delete fIcon;
    delete fIconOn;
    delete fIconMixed;
    delete fIconDisabled;
  }
}

void VPushButton::ReadResource(VPainter* painter, VResourceFile* file, sWORD number, sLONG command) {
  VControlRecord record;
  if (!record.Read(file, kButtonType, number, 57)) {
    SetPosition(0, 0, 0);
    SetSize(60, 20, 0);
    return;
  }
  if (command == 0) SetCommand(record.Long(0));
  const uBYTE flags = record.Byte(56);
  fAutoRepeat = flags & 0x80;
  fToggle = flags & 0x40;
  fSecondFont = flags & 0x20;
  fNoFace = flags & 0x10;
  sLONG width = 0, height = 0;
  const sWORD iconNumber = record.Word(52);
  if (iconNumber != 0) {
    if (flags & 0x08) {
      VControlRecord family;
      if (family.Read(file, kIconFamilyType, iconNumber, 8)) {
        fIcon = NewIcon(painter, file, family.Word(0));
        fIconOn = NewIcon(painter, file, family.Word(2));
        fIconMixed = NewIcon(painter, file, family.Word(4));
        fIconDisabled = NewIcon(painter, file, family.Word(6));
        fOwnsIcons = true;
        if (fIcon) {
          width = fIcon->GetWidth();
          height = fIcon->GetHeight();
        }
      }
    } else {
      fIcon = NewIcon(painter, file, iconNumber);
      fOwnsIcons = true;
      width = fIcon->GetWidth() + 4;
      height = fIcon->GetHeight() + 4;
    }
  }
  VStr<255> title;
  record.Title(title, 20, 32);
  TakeTitle(title, painter, width, height);
  width = std::max(width, record.Long(12));
  height = std::max(height, record.Long(16));
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(width ? width : 16, height ? height : 16, 1);
}

void VPushButton::SetGroupCommand(sLONG number) {
  if (fGroupCommand) fGroupCommand->RemoveListener(this);
  fGroupCommand = nullptr;
  if (number == 0) return;
  fGroupCommand = FindCommand(number);
  if (!fGroupCommand) return;
  fGroupCommand->AddListener(this);
  if (!fGroupCommand->GetValue() || fGroupCommand->GetValue()->GetValueKind() != kValueLong) {
    // The first button of a new group starts selected.
    fGroupCommand->SetValue(nullptr, new VLong(GetCommandID()), true, 1);
    if (fCommand) fCommand->SetLongValue(nullptr, 1, 1);
  }
}

sLONG VPushButton::GetGroupCommandID() const { return fGroupCommand ? fGroupCommand->GetID() : 0; }

void VPushButton::SetSecondFont(bool flag) {
  if (flag == fSecondFont) return;
  fSecondFont = flag;
  if (fShown && !fHidden) Invalidate(1);
}

void VPushButton::CommandChanged(sLONG mode) { VControl::CommandChanged(mode); }

sLONG VPushButton::GetDrawState() const {
  sLONG state = !fCommand || !fActive ? -96 : fCommand->GetLongValue();
  if (state == -96) return state;
  if (fPressedWhileOn) state = state == 0 ? 4 : -99;
  if (fHot) {
    if (state == 0) state = 3;
    else if (state == 1) state = 4;
    else if (state == 2) state = 5;
  }
  return state;
}

void VPushButton::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  VString* title = GetTitle();
  if (title && title->GetLength() == 0) title = nullptr;
  if (title) painter.SetThemeFont(fSecondFont ? 3 : 2);
  const sLONG state = fDrawMode == 0 ? GetDrawState() : 0;
  if (!fIcon) {
    if (fDrawMode == 0) {
      painter.DrawThemeFrame(9, state, 0, 0, fWidth, fHeight, title, nullptr);
    } else {
      painter.DrawThemeFrame(11, 0, 0, 0, fWidth, fHeight, title, nullptr);
      painter.DrawThemeFrame(18, 0, 0, 0, fWidth, fHeight, title, nullptr);
    }
    return;
  }
  if (!fNoFace) {
    painter.DrawThemeFrame(fDrawMode == 0 && fHoverLook ? 10 : 9, state, 0, 0, fWidth, fHeight, nullptr, nullptr);
    sLONG x = (fWidth - fIcon->GetWidth()) >> 1, y = (fHeight - fIcon->GetHeight()) >> 1;
    if (fDrawMode == 0) {
      if (state == -100 || state == 1 || state == 4) ++x, ++y;
      if (state == -99) x += 2, y += 2;
    }
    fIcon->SetOrigin(x, y);
  }
  VIcon* icon = fIcon;
  sWORD mode = 0;
  if (fDrawMode == 0) {
    if (state == -96) {
      if (fIconDisabled) icon = fIconDisabled;
      else mode = 2;
    } else if (state == 2 || state == 5) {
      if (fIconMixed) icon = fIconMixed;
      else mode = 1;
    } else if ((state == -100 || state == 1) && fIconOn) {
      icon = fIconOn;
    }
  }
  if (icon != fIcon) icon->SetOrigin(fIcon->GetLeft(), fIcon->GetTop());
  painter.DrawIcon(*icon, mode);
  if (title)
    painter.DrawThemeFrame(11, state, fIcon->GetWidth() + 4, 0, fWidth - (fIcon->GetWidth() + 4), fHeight, title, nullptr);
}

bool VPushButton::MouseDown(VClic& click) {
  if (!fActive) return true;
  if (fGroupCommand) {
    if (TrackGroup(click) && fGroupCommand->GetValue())
      Notify(this, fGroupCommand->GetID(), MessageData(fGroupCommand->GetLongValue()));
  } else if (fToggle) {
    if (TrackToggle(click) && fCommand) Notify(this, fCommand->GetID(), nullptr);
  } else if (TrackPress(click) && fCommand) {
    Notify(this, fCommand->GetID(), nullptr);
  }
  EndTips();
  return true;
}

void VPushButton::UpdateCursor(VClic& click) {
  VControl::UpdateCursor(click);
  if (fHoverLook) {
    fHot = true;
    Invalidate(1);
  }
}

void VPushButton::MouseLeave() {
  VControl::MouseLeave();
  if (fHoverLook) {
    fHot = false;
    Invalidate(1);
  }
}

VControl* VPushButton::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VPushButton(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VPushButton::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VControl::CopyFrom(newParent, source, painter);
  const auto* button = dynamic_cast<const VPushButton*>(&source);
  if (!button) return;
  fSecondFont = button->fSecondFont;
  fToggle = button->fToggle;
  fAutoRepeat = button->fAutoRepeat;
  fNoFace = button->fNoFace;
  if (button->fGroupCommand) {
    SetGroupCommand(button->fGroupCommand->GetID());
    if (gOpenGroupMember) {
      gOpenGroupMember->fNext = this;
      fPrevious = gOpenGroupMember;
    }
    fNext = nullptr;
    gOpenGroupMember = button->fNext ? this : nullptr;
  } else {
    fPrevious = fNext = nullptr;
    gOpenGroupMember = nullptr;
  }
  fIcon = button->fIcon;
  fIconOn = button->fIconOn;
  fIconMixed = button->fIconMixed;
  fIconDisabled = button->fIconDisabled;
  fHoverLook = button->fHoverLook;
  fOwnsIcons = false;
}

void VPushButton::EnsureCommandValue() { EnsureLongCommandValue(); }

void VPushButton::ShowState(sLONG value) {
  if (fCommand && fCommand->GetValue()) fCommand->GetValue()->FromLong(value);
  Invalidate(2);
}

template <class Pass>
bool VPushButton::FollowPress(Pass eachPass) {
  VMouseTracker& tracker = VMouseTracker::Get();
  bool inside = false;
  do {
    if (IsMouseInside() != inside) {
      inside = !inside;
      ShowState(inside ? -100 : 0);
    }
    eachPass(inside);
    tracker.Pass();
  } while (tracker.IsButtonDown() && !tracker.QuitOrdered());
  // Ended by the quit: released outside, nothing done.
  return tracker.QuitOrdered() ? false : inside;
}

bool VPushButton::TrackPress(VClic&) {
  EnsureCommandValue();
  // Redraws go through Invalidate(2): windows lend their painter only while they paint.
  if (!fCommand) return false;
  VMouseTracker& tracker = VMouseTracker::Get();
  const sLONG saved = fCommand->GetLongValue();
  fHot = true;
  bool firstFire = true, inDelay = true;
  const uLONG start = tracker.GetTicks();
  const bool inside = FollowPress([&](bool in) {
    if (!fAutoRepeat) return;
    if (inDelay) inDelay = tracker.GetTicks() - start <= VSystem::kDoubleClickTicks;
    if (in && fCommand && fParent && (firstFire || !inDelay)) {
      Notify(this, fCommand->GetID(), nullptr);
      firstFire = false;
    }
  });
  if (fCommand) ShowState(saved);
  fHot = false;
  return fAutoRepeat ? false : inside;
}

bool VPushButton::TrackToggle(VClic&) {
  EnsureCommandValue();
  // Redraws go through Invalidate(2): windows lend their painter only while they paint.
  if (!fCommand) return false;
  const sLONG saved = fCommand->GetLongValue();
  fHot = true;
  fPressedWhileOn = saved == 1;
  const bool inside = FollowPress([](bool) {});
  fPressedWhileOn = false;
  // The parent learns of the new value from the click's report; the other controls and menus of
  // the command are told of it here, or they would go on showing the old value.
  const sLONG next = inside ? (saved == 1 ? 0 : 1) : saved;
  ShowState(saved);
  if (next != saved) fCommand->SetLongValue(this, next, 1);
  fHot = false;
  return inside;
}

bool VPushButton::TrackGroup(VClic&) {
  if (!fGroupCommand || !fParent) return false;
  VPushButton* first = this;
  while (first->fPrevious) first = first->fPrevious;
  if (!fGroupCommand->GetValue() || fGroupCommand->GetValue()->GetValueKind() != kValueLong)
    fGroupCommand->SetValue(nullptr, new VLong(first->GetCommandID()), true, 1);
  for (VPushButton* b = first; b; b = b->fNext) b->EnsureCommandValue();
  const sLONG groupValue = fGroupCommand->GetLongValue();
  VPushButton* selected = nullptr;
  for (VPushButton* b = first; b && !selected; b = b->fNext)
    if (b->GetCommandID() == groupValue) selected = b;
  VMouseTracker& tracker = VMouseTracker::Get();
  VPushButton* hit = nullptr;
  fHot = true;
  sLONG lastX = -32768, lastY = -32768;
  while (tracker.IsButtonDown() && !tracker.QuitOrdered()) {
    sLONG x = 0, y = 0;
    GetMousePosition(x, y);
    x += fX, y += fY;
    if (x != lastX || y != lastY) {
      lastX = x, lastY = y;
      VPushButton* now = nullptr;
      for (VPushButton* b = first; b && !now; b = b->fNext)
        if (b->fParent == fParent && b->ContainsInParent(x, y) && b->fCommand && b->fCommand->IsEnabled()) now = b;
      if (now != hit) {
        if (hit) hit->ShowState(hit == selected ? 1 : 0);
        hit = now;
        if (hit) hit->ShowState(-100);
      }
    }
    tracker.Pass();
  }
  if (tracker.QuitOrdered()) hit = nullptr;
  if (hit) {
    VLong chosen(hit->GetCommandID());
    fGroupCommand->SetValue(nullptr, &chosen, false, 1);
    hit->ShowState(1);
    if (selected && selected != hit) selected->ShowState(0);
  }
  fHot = false;
  return hit != selected;
}

// ---- Switch buttons

VSwitchButton::VSwitchButton(VView* parent) : VPushButton(parent), fTexts(new VArrayString) { fDrawMode = 1; }

VSwitchButton::VSwitchButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VPushButton(parent, painter, file, number, command), fTexts(new VArrayString) {
  fDrawMode = 1;
}

VSwitchButton::VSwitchButton(VView* parent, VPainter* painter, VIcon* icon, const VString& title, sLONG command)
    : VPushButton(parent, painter, icon, title, command), fTexts(new VArrayString) {
  fDrawMode = 1;
}

VSwitchButton::~VSwitchButton() { delete fTexts; }

void VSwitchButton::AddText(const VString& text) { fTexts->AppendString(text, true); }

void VSwitchButton::SetIndex(sLONG index) {
  fTexts->SetSelectedIndex(index);
  VStr<255> text;
  if (fTexts->GetSelectedIndex() > 0) fTexts->GetString(text, nullptr, fTexts->GetSelectedIndex());
  SetTitle(text);
}

void VSwitchButton::SyncWithCommand() {
  EnsureCommandValue();
  if (fCommand) SetIndex(fCommand->GetLongValue());
}

sLONG VSwitchButton::GetIndex() const { return fTexts->GetSelectedIndex(); }
sLONG VSwitchButton::CountTexts() const { return fTexts->GetCount(); }

bool VSwitchButton::MouseDown(VClic&) {
  const sLONG index = GetIndex();
  SetIndex(index < CountTexts() ? index + 1 : 1);
  EnsureCommandValue();
  if (!fCommand) return false;
  fCommand->GetValue()->FromLong(GetIndex());
  return Notify(this, fCommand->GetID(), nullptr) != 0;
}

VControl* VSwitchButton::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VSwitchButton(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VSwitchButton::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VPushButton::CopyFrom(newParent, source, painter);
  fDrawMode = source.GetDrawMode();
  // A clone cycles through the same texts as its source.
  if (const auto* other = dynamic_cast<const VSwitchButton*>(&source)) {
    *fTexts = *other->fTexts;
    SetIndex(other->GetIndex());
  }
}

}  // namespace oldbox
