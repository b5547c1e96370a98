#include "legacy/toolbox/controls/VStaticControls.h"

#include <algorithm>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {
constexpr uLONG kTextBoxType = MakeFourCharCode('X', 'T', 'X', 'T');
constexpr uLONG kIconControlType = MakeFourCharCode('X', 'I', 'C', 'O');
constexpr uLONG kKeyListenerType = MakeFourCharCode('X', 'K', 'L', 'I');
constexpr sLONG kBarWidth = 158;
}  // namespace

// ---- Text boxes

VTextBox::VTextBox(VView* parent, VPainter*, VResourceFile* file, sWORD number, sLONG command) : VControl(parent, 0) {
  SetID(number);
  if (!file || number == 0) return;
  VControlRecord record;
  if (!record.Read(file, kTextBoxType, number, 24)) {
    SetPosition(0, 0, 1);
    SetSize(60, 20, 1);
    return;
  }
  SetCommand(command ? command : record.Long(0));
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(record.Long(12), record.Long(16), 1);
  fColumnWidth = record.Word(22);
}

void VTextBox::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  const VRect whole(0, 0, fWidth, fHeight);
  DrawLook(painter, 0, 0, whole, nullptr, nullptr);
  DrawLook(painter, 17, 0, whole, nullptr, nullptr);
  if (fDrawMode == 1 || !fCommand || !fCommand->GetValue()) return;
  VStr<255> text;
  fCommand->GetValueText(text);
  if (text.GetLength() == 0) return;
  painter.SetTextColor(fActive ? 25 : 29);
  painter.SetThemeFont(1);
  // Pieces between tabs, each in its column; a tab at the end opens no piece.
  const sLONG length = text.GetLength();
  sLONG piece = 0, start = 1;
  auto draw = [&](sLONG from, sLONG to) {
    VStr<255> part;
    part.AssignValue(text);
    part.KeepSubString(from, to - from + 1);
    painter.SetTextPosition(piece * fColumnWidth + 5, fHeight - 3, true);
    painter.DrawVString(part);
  };
  for (sLONG i = 1; i <= length; ++i)
    if (text.GetCharAt(i) == 9) {
      draw(start, i - 1);
      ++piece;
      start = i + 1;
    }
  if (start <= length) draw(start, length);
}

// ---- Icon controls

VIconControl::VIconControl(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, 0) {
  SetID(number);
  if (!file || number == 0) return;
  VControlRecord record;
  if (!record.Read(file, kIconControlType, number, 56)) {
    SetPosition(0, 0, 1);
    SetSize(60, 20, 1);
    return;
  }
  fFile = file;
  SetCommand(command ? command : record.Long(0));
  // Only the entries wholly inside the record.
  const sLONG count = std::clamp<sLONG>(record.Word(54), 0, (record.Size() - 56) / 4);
  fEntries.reserve(size_t(count));
  for (sLONG i = 0; i < count; ++i) fEntries.emplace_back(record.Word(56 + 4 * i), record.Word(58 + 4 * i));
  sLONG width = 0, height = 0;
  if (const sWORD icon = GetIconNumber()) {
    fIcon = std::make_shared<VIcon>(painter, file, icon);
    width = fIcon->GetWidth() + 4;
    height = fIcon->GetHeight() + 4;
  }
  VStr<255> title;
  record.Title(title, 22, 30);
  if (title.GetLength() > 0) {
    SetTitle(title);
    if (painter) {
      painter->SetThemeFont(2);
      width += sLONG(painter->GetStringWidth(title)) + 16;
    }
  }
  if (painter) height = std::max<sLONG>(height, painter->GetLineHeight() + 4);
  width = std::max(width, record.Long(12));
  height = std::max(height, record.Long(16));
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(width ? width : 16, height ? height : 16, 1);
}

VIconControl::~VIconControl() = default;

sWORD VIconControl::GetIconNumber() const {
  if (!fCommand || !fCommand->GetValue()) return 0;
  const sWORD value = fCommand->GetValue()->GetWord();
  for (const auto& [entry, icon] : fEntries)
    if (entry == value) return icon;
  return 0;
}

void VIconControl::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  VString* title = GetTitle();
  const bool hasTitle = title && title->GetLength() > 0;
  if (fDrawMode == 1) {
    const sLONG iconWidth = fIcon ? fIcon->GetWidth() : 0;
    painter.DrawThemeFrame(0, 0, 0, 0, fWidth, fHeight, nullptr, nullptr);
    if (!fIcon) return;
    fIcon->SetOrigin(0, (fHeight - fIcon->GetHeight()) / 2);
    painter.DrawIcon(*fIcon, 0);
    if (hasTitle) painter.DrawThemeFrame(11, 0, iconWidth + 4, 0, fWidth - (iconWidth + 4), fHeight, title, nullptr);
    return;
  }
  // A value without an entry, or whose icon is found nowhere, keeps the icon shown before.
  if (fValueChanged)
    if (const sWORD number = GetIconNumber(); number != 0 && (!fIcon || fIcon->GetResourceId() != number)) {
      auto icon = std::make_shared<VIcon>(&painter, fFile, number);
      if (icon->HasData()) fIcon = std::move(icon);
    }
  const sLONG shownWidth = fIcon ? fIcon->GetWidth() : 0;
  const sLONG state = fCommand && fActive ? (fCommand->GetValue() ? fCommand->GetValue()->GetLong() : 0) : -96;
  painter.DrawThemeFrame(0, state, 0, 0, fWidth, fHeight, title, nullptr);
  DrawLook(painter, 17, 0, VRect(0, 0, fWidth, fHeight), nullptr, nullptr);
  if (!fIcon) return;
  fIcon->SetOrigin(hasTitle ? 0 : (fWidth - shownWidth) / 2, (fHeight - fIcon->GetHeight()) / 2);
  if (state == -96) {
    painter.DrawIcon(*fIcon, 2);
  } else {
    if (state == 2) painter.DrawIcon(*fIcon, 3);
    painter.DrawIcon(*fIcon, 0);
  }
  if (hasTitle) painter.DrawThemeFrame(11, state, shownWidth + 4, 0, fWidth - (shownWidth + 4), fHeight, title, nullptr);
}

VControl* VIconControl::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VIconControl(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VIconControl::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VControl::CopyFrom(newParent, source, painter);
  const auto* other = dynamic_cast<const VIconControl*>(&source);
  if (!other) return;
  fFile = other->fFile;
  fEntries = other->fEntries;
  fIcon = other->fIcon;
}

// ---- Progress indicators

VProgressIndicator::VProgressIndicator(VView* parent, VPainter* painter, VResourceFile* file, sWORD list, sWORD index,
                                       sLONG maximum)
    : VControl(parent, 0), fMaximum(maximum > 0 ? maximum : 1) {
  if (file) file->GetIndString(fMessage, list, index);
  if (painter) {
    painter->SetTextColor(25);
    painter->SetThemeFont(1);
    SetSize(sLONG(painter->GetStringWidth(fMessage)) + 169, fHeight, 0);
  }
}

void VProgressIndicator::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  const VRect whole(0, 0, fWidth, fHeight);
  DrawLook(painter, 0, 0, whole, nullptr, nullptr);
  if (fDrawMode == 1) {
    DrawLook(painter, 17, 0, whole, nullptr, nullptr);
    return;
  }
  painter.DrawThemeFrame(17, 0, 1, 1, 160, fHeight - 4, nullptr, nullptr);
  painter.DrawThemeFrame(31, 0, 1, 2, fBarWidth, fHeight - 6, nullptr, nullptr);
  painter.SetTextColor(25);
  painter.SetThemeFont(1);
  painter.SetTextPosition(164, fHeight - 6, true);
  painter.DrawVString(fMessage);
}

void VProgressIndicator::AddProgress(sLONG delta) {
  fCurrent += delta;
  if (fCurrent <= fNextStep) return;
  fCurrent = std::clamp<sLONG>(fCurrent, 0, fMaximum);
  fBarWidth = sLONG(double(fCurrent) * kBarWidth / fMaximum);
  fNextStep = sLONG(double(fMaximum) * (fBarWidth + 1) / kBarWidth);
  ++fRedraws;
  if (fShown && !fHidden) Invalidate(2);
}

void VProgressIndicator::SetComplete() {
  fBarWidth = kBarWidth;
  ++fRedraws;
  if (fShown && !fHidden) Invalidate(2);
}

// ---- Key listeners

VKeyListener::VKeyListener(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, 0) {
  SetID(number);
  VControlRecord record;
  if (!record.Read(file, kKeyListenerType, number, 23)) {
    if (file && number) {
      SetPosition(0, 0, 1);
      SetSize(60, 20, 1);
    }
    return;
  }
  fWatchedKey = record.Long(0);
  SetCommand(command ? command : record.Long(0));
  VStr<255> title;
  record.Title(title, 22, 32);
  SetTitle(title);
  sLONG width = record.Long(12), height = record.Long(16);
  if (painter) {
    painter->SetThemeFont(2);
    width = std::max(width, title.GetLength() ? sLONG(painter->GetStringWidth(title)) : 0);
    height = std::max<sLONG>(height, painter->GetLineHeight());
  }
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(width, height, 1);
  fKeyOn = ReadKey();
}

bool VKeyListener::ReadKey() const {
  if (fWatchedKey == -900) return VSystem::IsCapsLockOn();
  if (fWatchedKey == -899) return VSystem::IsNumLockOn();
  return false;
}

void VKeyListener::IdleAll(bool) {
  const bool on = ReadKey();
  if (on == fKeyOn) return;
  fKeyOn = on;
  Invalidate(1);
}

void VKeyListener::Draw(VPainter& painter) {
  if (fWatchedKey != -900 && fWatchedKey != -899) return;
  fKeyOn = ReadKey();
  DrawLook(painter, 2, fKeyOn ? 0 : -96, VRect(0, 0, fWidth, fHeight), GetTitle(), nullptr);
}

}  // namespace oldbox
