#include "legacy/toolbox/controls/VMenuChooser.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/menus/VCustomMenu.h"
#include "legacy/toolbox/menus/VFontMenu.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"

namespace oldbox {

namespace {
constexpr uLONG kChooserType = MakeFourCharCode('X', 'C', 'C', 'H');
constexpr uLONG kMenuButtonType = MakeFourCharCode('X', 'M', 'B', 'U');
}  // namespace

VMenuChooser::VMenuChooser(VView* parent, sLONG command) : VControl(parent, command) {}

VMenuChooser::VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, command), fFile(file) {
  if (!file || number == 0) return;
  VControlRecord record;
  if (!record.Read(file, kChooserType, number, 26)) {
    SetPosition(0, 0, 1);
    SetSize(20, 20, 1);
    return;
  }
  if (record.Long(0) != 0 && command == 0) SetCommand(record.Long(0));
  sLONG width = record.Long(12), height = record.Long(16);
  if (const sWORD iconNumber = record.Word(22)) {
    fIcon = std::make_shared<VIcon>(painter, file, iconNumber);
    if (width == 0) width = fIcon->GetWidth() * 2 + 6;
    height = fIcon->GetHeight() + 4;
  }
  fMenuID = record.Word(24);
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(width, height, 1);
}

VMenuChooser::~VMenuChooser() = default;

void VMenuChooser::GetSampleRect(VRect& rect) const {
  if (fIcon) {
    const sLONG left = fIcon->GetWidth() + 5;
    rect = VRect(left, 3, fWidth - left - 3, fHeight - 6);
  } else {
    rect = VRect(3, 3, fWidth - 6, fHeight - 6);
  }
}

void VMenuChooser::Draw(VPainter& painter) {
  painter.DrawThemeFrame(9, 0, 0, 0, fWidth, fHeight, nullptr, nullptr);
  if (!fCommand) return;
  const sLONG state = fActive ? 0 : -96;
  VRect sample;
  GetSampleRect(sample);
  if (fIcon) {
    fIcon->SetOrigin(2, 2);
    painter.DrawIcon(*fIcon, sWORD(state == -96 ? 2 : 0));
    DrawValue(painter, sample);
    painter.DrawThemeFrame(17, 0, sample.GetLeft(), sample.GetTop(), sample.GetWidth(), sample.GetHeight(), nullptr,
                           nullptr);
  } else {
    DrawValue(painter, sample);
  }
}

void VMenuChooser::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VControl::CopyFrom(newParent, source, painter);
  if (const auto* other = dynamic_cast<const VMenuChooser*>(&source)) {
    fIcon = other->fIcon;
    fFile = other->fFile;
    fMenuID = other->fMenuID;
    fMenu.reset(other->fMenu ? MakeMenu(painter) : nullptr);
  }
}

void VMenuChooser::AdoptMenu(VPainter* painter) {
  fMenu.reset(MakeMenu(painter));
  if (fCommand && fCommand->IsValueMissingOrNull()) fCommand->SetLongValue(nullptr, 1, 1);
}

VMenu* VMenuChooser::MakeMenu(VPainter*) { return nullptr; }

bool VMenuChooser::TakeChoice(void*) { return true; }

bool VMenuChooser::MouseDown(VClic&) {
  if (!fCommand || !fActive || !fMenu || !fMenu->GetCommand()) return true;
  MarkValue();
  PopUpBelow(*fMenu);
  return true;
}

intptr_t VMenuChooser::Notify(VFrame* sender, sLONG message, void* data) {
  if (fMenu && StMenuNotifier::Current() == fMenu.get() && fCommand && TakeChoice(data)) {
    Invalidate(2);
    return VControl::Notify(this, fCommand->GetID(), nullptr);
  }
  return VControl::Notify(sender, message, data);
}

bool VMenuChooser::HasValue(VPainter& painter, const VRect& rect) const {
  if (fCommand && !fCommand->IsValueMissingOrNull()) return true;
  painter.FillRectCheckered(rect);
  return false;
}

void VMenuChooser::PopUpBelow(VMenu& menu) {
  sLONG x = 0, y = 0;
  GetScreenPosition(x, y);
  menu.PopUp(x, y + fHeight, false);
}

// ---- Colours and patterns

bool VColorChooser::MouseDown(VClic&) {
  if (!fCommand || !fActive) return true;
  VColorMenu menu(this, nullptr, fCommand->GetID());
  menu.SetFontKind(1);
  PopUpBelow(menu);
  return true;
}

VControl* VColorChooser::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VColorChooser(newParent, GetCommandID());
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VColorChooser::DrawValue(VPainter& painter, const VRect& rect) {
  if (!HasValue(painter, rect)) return;
  uLONG v = uLONG(fCommand->GetLongValue());
  if (v & 0xFF000000u) {
    v &= 0xFFFFFFu;
    VArrayValue* names = fCommand->GetValueList();
    if (names && names->GetCount() >= sLONG(v) && v > 0) {
      VStr<40> name;
      names->GetString(name, nullptr, sLONG(v));
      painter.SetThemeFont(5);
      painter.SetTextColor(10);
      painter.SetTextPosition(rect.GetLeft(), rect.GetTop() + painter.GetFontAscent(), true);
      painter.DrawVString(name);
      return;
    }
  }
  painter.SetFillRGB(win32::COLORREF(v));
  painter.FillRectObject(rect);
}

bool VPatternChooser::MouseDown(VClic&) {
  if (!fCommand || !fActive) return true;
  VPatternMenu menu(this, nullptr, fCommand->GetID());
  menu.SetFontKind(1);
  PopUpBelow(menu);
  return true;
}

VControl* VPatternChooser::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VPatternChooser(newParent, GetCommandID());
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VPatternChooser::DrawValue(VPainter& painter, const VRect& rect) {
  if (!HasValue(painter, rect)) return;
  const sLONG v = fCommand->GetLongValue();
  if (v == 1) {
    VStr<255> none;
    VResourceFile* file = nullptr;
    if (VHandle text = GetToolboxResource(MakeFourCharCode('S', 'T', 'R', ' '), 9016, &file)) {
      file->ReleaseResource(text);
      file->GetIndString(none, 9016, 0);
    }
    painter.SetThemeFont(5);
    painter.SetTextColor(10);
    painter.SetTextPosition(rect.GetLeft(), rect.GetTop() + painter.GetFontAscent(), true);
    painter.DrawVString(none);
    return;
  }
  VResourceFile* toolbox = nullptr;
  VHandle patterns = GetToolboxResource(MakeFourCharCode('P', 'A', 'T', '#'), 9000, &toolbox);
  if (!patterns) return;
  const auto* data = reinterpret_cast<const uBYTE*>(toolbox->LockResource(patterns));
  const sLONG size = toolbox->GetResourceSize(patterns);
  const sLONG at = 2 + (v - 2) * 8;
  if (data && v >= 2 && at + 8 <= size) {
    painter.SetFillColor(10);
    painter.SetFillPatternBits(data + at);
    painter.SetLineColor(10);
    painter.SetLineWidth(1);
    painter.FillRectObject(rect);
    painter.FrameRectObject(rect);
    painter.SetFillPattern(6);
  }
  toolbox->UnlockResource(patterns);
  toolbox->ReleaseResource(patterns);
}

// ---- Line widths

VLineWidthChooser::VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VMenuChooser(parent, painter, file, number, command) {
  AdoptMenu(painter);
  for (sLONG i = 1; i <= fMenu->CountItems(); ++i)
    if (fMenu->GetItem(i)->GetTag() == 0) {
      fMenu->GetItem(i)->GetText(fZeroLabel);
      break;
    }
}

VMenu* VLineWidthChooser::MakeMenu(VPainter* painter) { return new VTextMenu(this, painter, 0, fFile, fMenuID); }

sLONG VLineWidthChooser::SamplePenSize(sLONG width, sLONG rectHeight) { return std::min(width, rectHeight - 2); }

void VLineWidthChooser::DrawValue(VPainter& painter, const VRect& rect) {
  if (!HasValue(painter, rect)) return;
  const sLONG v = fCommand->GetLongValue();
  if (v <= 0) {
    painter.SetThemeFont(5);
    painter.SetTextColor(10);
    painter.SetTextPosition(rect.GetLeft(), rect.GetTop() + painter.GetFontAscent(), true);
    painter.DrawVString(fZeroLabel);
    return;
  }
  painter.SetLineWidth(SamplePenSize(v, rect.GetHeight()));
  painter.SetLineColor(10);
  const sLONG y = rect.GetTop() + rect.GetHeight() / 2;
  painter.DrawLine(rect.GetLeft(), y, rect.GetLeft() + rect.GetWidth() - 1, y);
  painter.SetLineWidth(1);
}

// ---- Line dashes

VLineDashChooser::VLineDashChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VMenuChooser(parent, painter, file, number, command) {
  AdoptMenu(painter);
}

VMenu* VLineDashChooser::MakeMenu(VPainter* painter) {
  return new VLineDashMenu(this, painter, GetStandardDashes(), GetCommandID());
}

VControl* VLineDashChooser::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VLineDashChooser(newParent, GetCommandID());
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VLineDashChooser::DrawValue(VPainter& painter, const VRect& rect) {
  if (!HasValue(painter, rect)) return;
  const sLONG v = fCommand->GetLongValue();
  const auto& table = GetStandardDashes();
  if (v < 1 || size_t(v) > table.size()) return;
  painter.SetLineColor(10);
  painter.SetLineWidth(1);
  DrawLineDash(painter, rect, table[size_t(v - 1)]);
}

void VLineWidthChooser::MarkValue() {
  const sLONG v = fCommand->GetLongValue();
  sLONG number = 0;
  for (sLONG i = 1; i <= fMenu->CountItems() && !number; ++i)
    if (fMenu->GetItem(i)->GetTag() == v) number = fMenu->GetItem(i)->GetCommandNumber();
  fMenu->GetCommand()->SetLongValue(nullptr, number, 1);
}

bool VLineWidthChooser::TakeChoice(void* data) {
  if (MessageValue(data) >= 100) return false;
  fCommand->SetLongValue(this, MessageValue(data), 1);
  return true;
}

VControl* VLineWidthChooser::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VLineWidthChooser(newParent, GetCommandID());
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VLineWidthChooser::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VMenuChooser::CopyFrom(newParent, source, painter);
  if (const auto* other = dynamic_cast<const VLineWidthChooser*>(&source)) fZeroLabel.AssignValue(other->fZeroLabel);
}

// ---- Menu buttons

VMenuButton::VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command)
    : VControl(parent, 0) {
  VControlRecord record;
  if (!record.Read(file, kMenuButtonType, number, 62)) return;
  SetCommand(command ? command : record.Long(0));
  VStr<255> title;
  record.Title(title, 20, 32);
  StripPercentCode(title);
  SetTitle(title);
  if (painter) {
    painter->SetLook(GetLookKind());
    painter->SetThemeFont(1);
    VStr<4> space;
    space.SetUniChar(' ');
    fNaturalWidth = sWORD(4 * sLONG(painter->GetStringWidth(space)) + sLONG(painter->GetStringWidth(title)));
    SetPosition(0, 0, 1);
    SetSize(fNaturalWidth, painter->GetLineHeight() + 2, 1);
  }
  fFile = file;
  fMenuKind = uLONG(record.Long(56));
  fMenuCommand = record.Long(0);
  fTextMenuID = record.Word(60);
  fMenu.reset(MakeMenu(painter));
}

VMenuButton::~VMenuButton() = default;

VMenu* VMenuButton::MakeMenu(VPainter* painter) {
  VMenu* menu = nullptr;
  switch (fMenuKind) {
    case MakeFourCharCode('F', 'N', 'T', 'T'): menu = new VFontMenu(this, painter, fMenuCommand, 0); break;
    case MakeFourCharCode('F', 'O', 'N', 'T'): menu = new VFontMenu(this, painter, fMenuCommand, 1); break;
    case MakeFourCharCode('H', 'C', 'O', 'L'): menu = new VColorMenu(this, painter, fMenuCommand); break;
    case MakeFourCharCode('H', 'P', 'A', 'T'): menu = new VPatternMenu(this, painter, fMenuCommand); break;
    case MakeFourCharCode('T', 'E', 'X', 'T'):
      menu = new VTextMenu(this, painter, fMenuCommand, fFile, fTextMenuID);
      break;
    default: break;
  }
  if (menu) menu->SetFontKind(1);
  return menu;
}

void VMenuButton::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  const sLONG state = fDrawMode == 1 ? 0 : (!fCommand || !fActive ? -96 : fCommand->GetLongValue());
  painter.DrawThemeFrame(8, state, 0, 0, fWidth, fHeight, GetTitle(), nullptr);
}

bool VMenuButton::MouseDown(VClic&) {
  if (!fCommand) return true;
  // A font, colour or pattern menu on the button's own command holds its choice there: the
  // pressed look must not overwrite it.
  const bool pressedLook = !fMenu || fMenu->GetCommand() != fCommand;
  if (pressedLook) fCommand->SetLongValue(nullptr, -100, 1);
  Invalidate(2);
  sLONG x = 0, y = 0;
  GetScreenPosition(x, y);
  if (fMenu) {
    if (fMenuSide == 0 || fMenuSide == 1 || fMenuSide == 3)
      fMenu->PopUp(x + fWidth, y, false);
    else
      fMenu->PopUp(x, y + fHeight, false);
  }
  if (fCommand && pressedLook) fCommand->SetLongValue(nullptr, 0, 1);
  Invalidate(2);
  return true;
}

VControl* VMenuButton::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VMenuButton(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

void VMenuButton::CopyFrom(VView* newParent, const VControl& source, VPainter* painter) {
  VControl::CopyFrom(newParent, source, painter);
  if (const auto* other = dynamic_cast<const VMenuButton*>(&source)) {
    fFile = other->fFile;
    fMenuKind = other->fMenuKind;
    fMenuCommand = other->fMenuCommand;
    fTextMenuID = other->fTextMenuID;
    fMenu.reset(MakeMenu(painter));
    if (fMenu && other->fMenu) fMenu->SetLook(other->fMenu->GetLook());
    fNaturalWidth = other->fNaturalWidth;
  }
}

void VMenuButton::SetLookKind(sWORD kind) {
  VControl::SetLookKind(kind);
  if (fMenu) fMenu->SetLook(sBYTE(kind));
}

void VMenuButton::SetMenuSide(uBYTE side) {
  if (side == fMenuSide) return;
  fMenuSide = side;
  sLONG width = side == 0 || side == 1 || side == 3 ? (fParent ? fParent->GetWidth() - 8 : fNaturalWidth) : fNaturalWidth;
  width = std::max<sLONG>(width, fNaturalWidth);
  if (width != fWidth) SetSize(width, fHeight, 1);
}

}  // namespace oldbox
