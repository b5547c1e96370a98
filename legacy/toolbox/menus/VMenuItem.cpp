#include "legacy/toolbox/menus/VMenuItem.h"

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/menus/VCustomMenu.h"
#include "legacy/toolbox/menus/VFontMenu.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/win32/Menus.h"

namespace oldbox {

namespace {

VIcon* gMarkIcons[3] = {nullptr, nullptr, nullptr};

VTextMenu* AsTextMenu(VMenu* menu) { return menu && menu->IsTextMenu() ? static_cast<VTextMenu*>(menu) : nullptr; }

// The text of an item record (a string reference), with its percent code stripped.
void ReadItemText(VResourceFile* file, const uBYTE* record, VString& into) {
  if (!record || record[0] == 0) return;
  uBYTE text[32];
  text[0] = record[0] > 31 ? 31 : record[0];
  for (sLONG i = 1; i <= text[0]; ++i) text[i] = record[i];
  if (file)
    file->ResolveStringRef(into, text);
  else
    into.SetMacPString(text);
  StripPercentCode(into);
}

}  // namespace

VIcon* GetMarkIcon(sWORD mark) {
  static const char* const kNames[3] = {"WinCheck", "WinBullet", "WinMixed"};
  if (mark < kMarkCheck || mark > kMarkMixed) return nullptr;
  VIcon*& icon = gMarkIcons[mark - kMarkCheck];
  if (!icon) icon = new VIcon(nullptr, nullptr, kNames[mark - kMarkCheck]);
  return icon;
}

void FreeMarkIcons() {
  for (VIcon*& icon : gMarkIcons) {
    delete icon;
    icon = nullptr;
  }
}

// ---- Menu objects

void VMenuObject::GetItemSize(sWORD& width, sWORD& height) const {
  width = fMenu ? fMenu->GetItemWidth() : 0;
  height = IsItem() ? static_cast<const VMenuItem*>(this)->GetHeight() : 0;
}

VMenuFull::VMenuFull(VCustomMenu* menu) : VMenuObject(menu) {}

void VMenuFull::MeasureFull(VPainter& painter, sWORD& width, sWORD& height) {
  if (!fMenu) return;
  fMenu->MeasureMenu(painter, width, height);
  fMenu->SetHotItem(-1);
}

void VMenuFull::DrawFull(VPainter& painter, sWORD width, sWORD height) {
  if (fMenu) fMenu->DrawMenu(painter, width, height);
}

// ---- Items

VMenuItem::VMenuItem(VMenu* menu, sLONG command, sLONG position) : VMenuObject(menu) {
  if (!menu) return;
  if (VTextMenu* list = AsTextMenu(menu)) {
    if (position <= 0)
      list->AppendItem(this);
    else
      list->InsertItemAt(this, position);
  }
  fCommand = menu->FindCommand(command);
}

VMenuItem::~VMenuItem() {
  if (VTextMenu* list = AsTextMenu(fMenu)) list->RemoveItem(this, false);
}

sLONG VMenuItem::GetCommandNumber() const { return fCommand ? fCommand->GetID() : 0; }

sWORD VMenuItem::Measure(VPainter&, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth, sWORD& modifierWidth,
                         sWORD& keyWidth) {
  checkWidth = textWidth = modifierWidth = keyWidth = 0;
  fHeight = baseHeight;
  return fHeight;
}

VMenuItemLine::VMenuItemLine(VMenu* menu, VPainter*, sLONG position) : VMenuItem(menu, 0, position) { fEnabled = false; }

sWORD VMenuItemLine::Measure(VPainter&, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth, sWORD& modifierWidth,
                             sWORD& keyWidth) {
  checkWidth = textWidth = modifierWidth = keyWidth = 0;
  fHeight = sWORD(baseHeight / 2);
  return fHeight;
}

void VMenuItemLine::Draw(VPainter& painter, bool, sWORD width, sWORD, sWORD, sWORD, sWORD) {
  if ((fLook == -1 || fLook == 4 || fLook == 5) && VSystem::GetSystemVersion() >= 4096) return;
  painter.DrawThemeFrame(7, 0, 0, fHeight / 2, width, 0, nullptr, nullptr);
}

VMenuItemText::VMenuItemText(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, const uBYTE* record,
                             sWORD iconId, bool toggle, sLONG position)
    : VMenuItem(menu, command, position) {
  ReadItemText(file, record, fText);
  if (iconId != 0) fIcon = new VIcon(painter, file, iconId);
  fToggle = toggle;
}

VMenuItemText::VMenuItemText(VMenu* menu, sLONG command, const VString& text, VIcon* icon)
    : VMenuItem(menu, command, 0), fIcon(icon) {
  fText.AssignValue(text);
}

VMenuItemText::~VMenuItemText() { delete fIcon; }

sWORD VMenuItemText::Measure(VPainter& painter, sWORD baseHeight, sWORD& checkWidth, sWORD& textWidth,
                             sWORD& modifierWidth, sWORD& keyWidth) {
  fHeight = baseHeight;
  checkWidth = sWORD(win32::GetSystemMetrics(win32::SM_CXMENUCHECK));
  sWORD iconSpace = 0;
  if (fIcon) {
    iconSpace = sWORD(fIcon->GetWidth() + 4);
    if (fIcon->GetHeight() + 2 > fHeight) fHeight = sWORD(fIcon->GetHeight() + 2);
  }
  VStr<255> text;
  GetText(text);
  textWidth = text.GetLength() > 0 ? sWORD(painter.GetStringWidth(text)) : MeasureContent(painter);
  textWidth = sWORD(textWidth + iconSpace);
  modifierWidth = keyWidth = 0;
  if (fCommand && fMenu)
    if (VShortcut* shortcut = fMenu->FindShortcut(fCommand->GetID())) {
      VStr<80> key, full;
      shortcut->GetKeyText(key);
      shortcut->GetText(full);
      keyWidth = sWORD(painter.GetStringWidth(key));
      modifierWidth = sWORD(sWORD(painter.GetStringWidth(full)) - keyWidth);
    }
  return fHeight;
}

sWORD VMenuItemText::GetMarkKind(const VValue* value, const VValue* groupValue, sLONG commandNumber) const {
  if (groupValue) {
    if (groupValue->GetValueKind() != kValueLong) return kMarkNone;
    if (groupValue->GetLong() == -97) return kMarkMixed;
    if (groupValue->GetLong() == commandNumber) return kMarkCheck;
    return kMarkNone;
  }
  if (fToggle && value && value->GetValueKind() == kValueLong) {
    if (value->GetLong() == 2) return kMarkMixed;
    if (value->GetLong() == 1) return kMarkCheck;
  }
  return kMarkNone;
}

void VMenuItemText::Draw(VPainter& painter, bool highlighted, sWORD width, sWORD checkColumn, sWORD textColumn,
                         sWORD modifierColumn, sWORD keyColumn) {
  const bool enabled = fEnabled && fCommand && fCommand->IsEnabled();
  const bool embossed = fLook == 3 && !enabled && !highlighted;
  painter.SetFillColor(highlighted ? 34 : (VSystem::GetSystemVersion() == 7 ? 0 : 33));
  painter.FillRect(0, 0, width, fHeight);
  const uLONG textColor = highlighted && enabled ? 32 : (enabled ? 25 : 29);
  painter.SetTextColor(textColor);
  painter.SetThemeFont(fFontKind ? 1 : 0);
  const double baseline = painter.GetFontAscent() + (fHeight - painter.GetLineHeight()) / 2 + 1;
  if (fCommand) {
    VCommand* group = fCommand->GetGroupCommand();
    sWORD mark = GetMarkKind(fCommand->GetValue(), group ? group->GetValue() : nullptr, fCommand->GetID());
    if (VIcon* icon = GetMarkIcon(mark)) {
      icon->SetOrigin(0, (fHeight - icon->GetHeight()) / 2);
      painter.DrawIcon(*icon, sWORD(highlighted ? 3 : embossed ? 2 : !enabled ? 1 : 0));
    }
  }
  VStr<255> text;
  GetText(text);
  VShortcut* shortcut = fCommand && fMenu ? fMenu->FindShortcut(fCommand->GetID()) : nullptr;
  VStr<80> shortcutText;
  if (shortcut) shortcut->GetText(shortcutText);
  // Embossed text goes twice: a shadow one pixel down and right, then the text.
  for (int pass = embossed ? 0 : 1; pass < 2; ++pass) {
    if (pass == 0) {
      painter.SetTextColor(20);
      painter.PushOrigin(1, 1);
    } else {
      painter.SetTextColor(textColor);
    }
    if (text.GetLength() > 0) {
      sLONG x = checkColumn;
      if (fIcon) {
        fIcon->SetOrigin(x, (fHeight - fIcon->GetHeight()) / 2);
        if (pass == 1) painter.DrawIcon(*fIcon, sWORD(enabled ? 0 : highlighted ? 1 : 2));
        x += fIcon->GetWidth() + 4;
      }
      painter.SetTextPosition(x, baseline, true);
      painter.DrawVString(text);
    } else if (pass == 1) {
      DrawContent(painter, highlighted, width, checkColumn, textColumn, modifierColumn, keyColumn);
    }
    if (shortcut) {
      painter.SetTextPosition(checkColumn + textColumn + 13, baseline, true);
      painter.DrawVString(shortcutText);
    }
    if (pass == 0) painter.PopOrigin();
  }
}

void VMenuItemName::GetText(VString& target) const {
  if (fCommand)
    fCommand->GetText(target);
  else
    target.Clear();
}

VMenuItemSub::VMenuItemSub(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, const uBYTE* record,
                           sWORD iconId)
    : VMenuItemText(menu, painter, command, file, record, iconId, false) {}

VMenuItemSub::~VMenuItemSub() { delete fSubMenu; }

void VMenuItemSub::SetLook(sWORD look) {
  fLook = look;
  if (fSubMenu) fSubMenu->SetLook(sBYTE(look));
}

void VMenuItemSub::DisposeSubMenu(bool flag) {
  if (fSubMenu) fSubMenu->DisposeNativeMenu(flag);
}

void VMenuItemSub::SetSubMenu(VMenu* menu) {
  if (menu == fSubMenu) return;
  delete fSubMenu;
  fSubMenu = menu;
}

VMenu* VMenuItemSubColor::GetSubMenu(VPainter* painter) {
  if (!fSubMenu && fCommand) fSubMenu = new VColorMenu(fMenu, painter, fCommand->GetID());
  return fSubMenu;
}

VMenu* VMenuItemSubPattern::GetSubMenu(VPainter* painter) {
  if (!fSubMenu && fCommand) fSubMenu = new VPatternMenu(fMenu, painter, fCommand->GetID());
  return fSubMenu;
}

VMenuItemSubFont::VMenuItemSubFont(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file,
                                   const uBYTE* record, sWORD iconId, uBYTE listKind)
    : VMenuItemSub(menu, painter, command, file, record, iconId), fListKind(listKind) {}

VMenu* VMenuItemSubFont::GetSubMenu(VPainter* painter) {
  if (!fSubMenu && fCommand) fSubMenu = new VFontMenu(fMenu, painter, fCommand->GetID(), fListKind);
  return fSubMenu;
}

VMenuItemSubText::VMenuItemSubText(VMenu* menu, VPainter* painter, sLONG command, VResourceFile* file, sWORD subMenuId,
                                   sWORD iconId)
    : VMenuItemSub(menu, painter, command, file, nullptr, iconId) {
  if (fCommand) {
    fSubMenu = new VTextMenu(fMenu, painter, fCommand->GetID(), file, subMenuId);
    fText.AssignValue(fSubMenu->GetTitle());
  }
}

VMenuItemSubText::VMenuItemSubText(VMenu* menu, VPainter* painter, sLONG command, VMenu* subMenu)
    : VMenuItemSub(menu, painter, command, nullptr, nullptr, 0) {
  fSubMenu = subMenu;
  if (subMenu) fText.AssignValue(subMenu->GetTitle());
}

void VMenuItemSubText::GetText(VString& target) const {
  if (fSubMenu)
    target.AssignValue(fSubMenu->GetTitle());
  else
    target.Clear();
}

}  // namespace oldbox
