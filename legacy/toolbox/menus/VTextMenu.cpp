#include "legacy/toolbox/menus/VTextMenu.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/resources/VResourceFile.h"

namespace oldbox {

namespace {

constexpr uLONG kMenuType = MakeFourCharCode('X', 'M', 'N', 'U');
constexpr sLONG kMenuHeader = 38;
constexpr sLONG kMenuItemRecord = 48;

template <class T>
T ReadField(const uBYTE* data, sLONG at) {
  T value;
  std::memcpy(&value, data + at, sizeof value);
  return value;
}

// A Mac-set length-prefixed text of a field of that many bytes, as a number.
sWORD ReadNumberText(const uBYTE* text, sLONG fieldSize) {
  sLONG length = std::min<sLONG>(text[0], fieldSize - 1);
  sLONG value = 0;
  bool negative = false;
  for (sLONG i = 1; i <= length; ++i) {
    uBYTE c = text[i];
    if (i == 1 && c == '-') {
      negative = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 32767) break;
  }
  return sWORD(negative ? -value : value);
}

// The state of an item with that command. Only a menu's own command, when it has one, disables
// all its items: a pop-up menu built without one (a tool bar's) offers what its commands allow.
win32::UINT StateFor(const VCommand* menuCommand, const VCommand* itemCommand) {
  const bool menuEnabled = !menuCommand || menuCommand->IsEnabled();
  return menuEnabled && itemCommand && itemCommand->IsEnabled() ? win32::MFS_ENABLED : win32::MFS_GRAYED;
}

}  // namespace

VTextMenu::VTextMenu(VFrame* owner, VPainter* painter, sLONG command, VResourceFile* file, sWORD id)
    : VMenu(owner, command) {
  Construct(painter, file, id);
}
VTextMenu::VTextMenu(VMenu* parent, VPainter* painter, sLONG command, VResourceFile* file, sWORD id)
    : VMenu(parent, command) {
  Construct(painter, file, id);
}
VTextMenu::VTextMenu(VMenuBar* bar, VPainter* painter, sLONG command, VResourceFile* file, sWORD id)
    : VMenu(bar, command) {
  Construct(painter, file, id);
}

void VTextMenu::Construct(VPainter* painter, VResourceFile* file, sWORD id) {
  fItems.clear();
  fTotalHeight = fFirstVisible = fLastVisible = fScrollState = 0;
  LoadFromResource(painter, file, id);
}

VTextMenu::~VTextMenu() {
  DisposeNativeMenu(false);
  DeleteItems(true);
}

void VTextMenu::LoadFromResource(VPainter* painter, VResourceFile* file, sWORD id) {
  if (id == 0 || !file) return;
  bool copy = false;
  VHandle handle = file->GetResource(kMenuType, id, &copy);
  if (!handle) return;
  const auto* data = reinterpret_cast<const uBYTE*>(file->LockResource(handle));
  const sLONG size = data ? file->GetResourceSize(handle) : 0;
  if (size >= 32 && data[0] > 0) {
    uBYTE title[32];
    std::memcpy(title, data, 32);
    title[0] = std::min<uBYTE>(title[0], 31);
    file->ResolveStringRef(fTitle, title);
    StripPercentCode(fTitle);
  }
  if (size >= 36 && !fCommand) fCommand = FindCommand(ReadField<sLONG>(data, 32));
  // The count says how many records follow; only those wholly inside the resource are read.
  sLONG count = size >= kMenuHeader ? ReadField<sWORD>(data, 36) : 0;
  count = std::clamp<sLONG>(count, 0, (size - kMenuHeader) / kMenuItemRecord);
  for (sLONG i = 0; i < count; ++i) {
    const uBYTE* record = data + kMenuHeader + i * kMenuItemRecord;
    const sWORD icon = sWORD(ReadField<uWORD>(record, 32));
    const sLONG command = ReadField<sLONG>(record, 36);
    const uLONG kind = ReadField<uLONG>(record, 40);
    const bool toggle = (record[44] & 0x80) != 0;
    VMenuItem* item = nullptr;
    switch (kind) {
      case MakeFourCharCode('T', 'E', 'X', 'T'):
        item = new VMenuItemText(this, painter, command, file, record, icon, toggle);
        break;
      case MakeFourCharCode('N', 'A', 'M', 'E'):
        item = new VMenuItemName(this, painter, command, file, record, icon, toggle);
        break;
      case MakeFourCharCode('L', 'I', 'N', 'E'): item = new VMenuItemLine(this, painter); break;
      case MakeFourCharCode('H', 'C', 'O', 'L'):
        item = new VMenuItemSubColor(this, painter, command, file, record, icon);
        break;
      case MakeFourCharCode('H', 'P', 'A', 'T'):
        item = new VMenuItemSubPattern(this, painter, command, file, record, icon);
        break;
      case MakeFourCharCode('F', 'O', 'N', 'T'):
        item = new VMenuItemSubFont(this, painter, command, file, record, icon, 1);
        break;
      case MakeFourCharCode('F', 'N', 'T', 'T'):
        item = new VMenuItemSubFont(this, painter, command, file, record, icon, 0);
        break;
      case MakeFourCharCode('H', 'I', 'E', 'R'):
        item = new VMenuItemSubText(this, painter, command, file, ReadNumberText(record, 32), icon);
        break;
      default: break;
    }
    if (item) item->SetTag(ReadField<sWORD>(record, 46));
  }
  file->UnlockResource(handle);
  file->ReleaseResource(handle);
}

void VTextMenu::AppendItem(VMenuItem* item) {
  if (item && std::find(fItems.begin(), fItems.end(), item) == fItems.end()) fItems.push_back(item);
}

void VTextMenu::InsertItemAt(VMenuItem* item, sLONG position) {
  if (!item) return;
  position = std::clamp<sLONG>(position, 1, sLONG(fItems.size()) + 1);
  fItems.insert(fItems.begin() + (position - 1), item);
}

void VTextMenu::RemoveItem(VMenuItem* item, bool remove) {
  fItems.erase(std::remove(fItems.begin(), fItems.end(), item), fItems.end());
  if (remove) delete item;
}

void VTextMenu::DeleteItems(bool) {
  std::vector<VMenuItem*> items;
  items.swap(fItems);
  for (VMenuItem* item : items) {
    item->ForgetMenu();
    delete item;
  }
}

VMenuItem* VTextMenu::GetItem(sLONG index) const {
  return index >= 1 && index <= sLONG(fItems.size()) ? fItems[size_t(index - 1)] : nullptr;
}

VMenuItem* VTextMenu::FindItemByCommand(sLONG number) const {
  for (VMenuItem* item : fItems) {
    if (item->GetCommandNumber() == number) return item;
    if (item->HasSubMenu()) {
      VMenu* sub = static_cast<VMenuItemSub*>(item)->PeekSubMenu();
      if (sub && sub->IsTextMenu())
        if (VMenuItem* found = static_cast<VTextMenu*>(sub)->FindItemByCommand(number)) return found;
    }
  }
  return nullptr;
}

VMenu* VTextMenu::FindSubMenuByCommand(sLONG number) const {
  for (VMenuItem* item : fItems)
    if (item->HasSubMenu() && item->GetCommandNumber() == number) return static_cast<VMenuItemSub*>(item)->PeekSubMenu();
  return nullptr;
}

void VTextMenu::SetFontKind(uBYTE kind) {
  VMenu::SetFontKind(kind);
  for (VMenuItem* item : fItems) item->SetFontKind(kind);
}

void VTextMenu::SetLook(sBYTE look) {
  VMenu::SetLook(look);
  for (VMenuItem* item : fItems) item->SetLook(look);
}

void VTextMenu::FillItemInfo(VMenuItem* item, bool popup, win32::MENUITEMINFOA& info, std::string& text) {
  VCommand* command = item->GetCommandObject();
  if (!popup && command) command->AddMenuListener(this);
  info.fState = StateFor(fCommand, command);
  info.hbmpChecked = nullptr;
  const bool enabled = info.fState == win32::MFS_ENABLED;
  if (item->HasIcon()) {
    info.fType = win32::MFT_OWNERDRAW;
    info.dwItemData = reinterpret_cast<uintptr_t>(static_cast<VMenuObject*>(item));
    info.dwTypeData = nullptr;
    item->SetEnabled(enabled);
    return;
  }
  VStr<255> label;
  item->GetText(label);
  char ansi[256];
  label.ToCString(ansi, sizeof ansi, kCharSetAnsi);
  text = ansi;
  if (command)
    if (VShortcut* shortcut = FindShortcut(command->GetID())) {
      VStr<80> keys;
      shortcut->GetText(keys);
      keys.ToCString(ansi, sizeof ansi, kCharSetAnsi);
      text += '\t';
      text += ansi;
    }
  info.dwItemData = 0;
  if (command) {
    if (VCommand* group = command->GetGroupCommand()) {
      if (group->GetValue() && group->GetValue()->GetValueKind() == kValueLong) {
        sLONG value = group->GetLongValue();
        if (value == -97) {
          info.fState |= win32::MFS_CHECKED;
          info.hbmpChecked = GetMixedStateBitmap();
        } else if (value == command->GetID()) {
          info.fState |= win32::MFS_CHECKED;
        }
      }
    } else if (item->IsToggle() && command->GetValue() && command->GetValue()->GetValueKind() == kValueLong) {
      if (command->GetLongValue() == 2) {
        info.fState |= win32::MFS_CHECKED;
        info.hbmpChecked = GetMixedStateBitmap();
      } else if (command->GetLongValue() == 1) {
        info.fState |= win32::MFS_CHECKED;
      }
    }
  }
}

void VTextMenu::BuildNativeMenu(VPainter* painter, bool popup, bool) {
  if (!fNativeMenu) {
    fNativeMenu = popup ? win32::CreatePopupMenu() : win32::CreateMenu();
    if (!popup && fCommand) fCommand->AddMenuListener(this);
  }
  if (win32::GetMenuItemCount(fNativeMenu) < 1)
    BuildPass(painter, popup);
  else
    RefreshPass();
}

void VTextMenu::BuildPass(VPainter* painter, bool popup) {
  const sLONG rows = MenuRowsPerColumn(sLONG(fItems.size()));
  GetMixedStateBitmap();
  bool ownerDrawn = false, pendingBreak = false;
  sLONG row = 0;
  win32::UINT position = 0;
  for (size_t i = 0; i < fItems.size(); ++i) {
    VMenuItem* item = fItems[i];
    if (++row > rows) {
      row = 1;
      pendingBreak = true;
    }
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_SUBMENU | win32::MIIM_CHECKMARKS | win32::MIIM_TYPE |
                 win32::MIIM_DATA;
    std::string text;
    if (item->IsSeparator()) {
      // A column does not begin with a separator.
      info.fType = win32::MFT_SEPARATOR;
      pendingBreak = false;
      win32::InsertMenuItemA(fNativeMenu, position++, true, &info);
      continue;
    }
    if (item->HasSubMenu())
      if (VMenu* sub = static_cast<VMenuItemSub*>(item)->GetSubMenu(painter)) {
        sub->SetLook(fLook);
        sub->SetFontKind(fFontKind);
        sub->BuildNativeMenu(painter, popup, true);
        info.hSubMenu = sub->GetNativeMenu();
      }
    FillItemInfo(item, popup, info, text);
    if (item->HasIcon()) {
      ownerDrawn = true;
      pendingBreak = false;
    } else {
      info.fType = win32::MFT_STRING | (pendingBreak ? win32::UINT(win32::MFT_MENUBARBREAK) : 0u);
      pendingBreak = false;
      info.dwTypeData = text.c_str();
    }
    auto* line = new WinMenuLine(this, sWORD(i + 1));
    if (line->GetID() == 0) {
      // The identifier table is full: no item rather than one that answers for another.
      delete line;
      continue;
    }
    info.wID = win32::UINT(line->GetID());
    win32::InsertMenuItemA(fNativeMenu, position++, true, &info);
  }
  if (ownerDrawn) {
    VComputingPainter measuring;
    VPainter& p = painter ? *painter : measuring;
    sWORD width = 0, height = 32767;
    MeasureMenu(p, width, height);
  }
}

void VTextMenu::RefreshPass() {
  const int count = win32::GetMenuItemCount(fNativeMenu);
  for (int p = 0; p < count; ++p) {
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_TYPE | win32::MIIM_STATE | win32::MIIM_ID;
    if (!win32::GetMenuItemInfoA(fNativeMenu, win32::UINT(p), true, &info)) continue;
    if (info.fType & (win32::MFT_SEPARATOR | win32::MFT_MENUBARBREAK)) continue;
    WinMenuLine* line = WinMenuLine::Find(sLONG(info.wID));
    VMenuItem* item = line && line->GetMenu() == this ? GetItem(line->GetItem()) : nullptr;
    if (!item) continue;
    std::string text;
    const win32::UINT type = info.fType;
    win32::MENUITEMINFOA update;
    FillItemInfo(item, true, update, text);
    update.fType = type;
    if (item->HasIcon()) {
      update.fMask = win32::MIIM_STATE | win32::MIIM_TYPE;
    } else {
      update.fMask = win32::MIIM_STATE | win32::MIIM_TYPE | win32::MIIM_CHECKMARKS;
      update.dwTypeData = text.c_str();
    }
    win32::SetMenuItemInfoA(fNativeMenu, win32::UINT(p), true, &update);
  }
}

void VTextMenu::CommandChanged(VCommand*) {
  if (!fNativeMenu) return;
  VPainter* painter = GetPainter();
  BuildNativeMenu(painter, false, false);
  if (painter) ReleasePainter();
  // The bar that holds the menu, through its parents, learns that its items changed.
  VMenu* top = this;
  while (top->GetParentMenu()) top = top->GetParentMenu();
  if (VMenuBar* bar = top->GetOwnerBar()) bar->MenuRefreshed();
}

void VTextMenu::ForgetCommand(const VCommand* command) {
  for (VMenuItem* item : fItems) item->ForgetCommand(command);
  VMenu::ForgetCommand(command);
}

void VTextMenu::DisposeNativeMenu(bool flag) {
  for (VMenuItem* item : fItems) {
    if (VCommand* command = item->GetCommandObject()) command->RemoveMenuListener(this);
    if (item->HasSubMenu()) static_cast<VMenuItemSub*>(item)->DisposeSubMenu(flag);
  }
  DestroyNativeMenu();
  if (fCommand) fCommand->RemoveMenuListener(this);
}

void VTextMenu::ChooseItem(sLONG number) {
  VMenuItem* item = GetItem(number);
  VCommand* command = item ? item->GetCommandObject() : nullptr;
  if (!command) return;
  if (VCommand* group = command->GetGroupCommand()) {
    VLong on(1);
    command->SetValue(nullptr, &on, false, 1);
    NotifyChoice(this, group->GetID(), item->GetTag());
    return;
  }
  if (item->IsToggle()) {
    VValue* value = command->GetValue();
    if (!value || value->GetValueKind() != kValueLong) {
      command->SetValue(nullptr, new VLong(1), true, 1);
    } else {
      value->FromLong(value->GetLong() == 1 ? 0 : 1);
      command->SetValue(nullptr, value, true, 1);
    }
  }
  NotifyChoice(this, command->GetID(), item->GetTag());
}

void VTextMenu::MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) {
  painter.SetThemeFont(fFontKind ? 1 : 0);
  fRowHeight = painter.GetLineHeight();
  if (fFontKind || (painter.GetLook() != 4 && painter.GetLook() != 5)) fRowHeight = sWORD(fRowHeight + 2);
  fCheckWidth = fTextWidth = fModifierWidth = fKeyWidth = fIconItemWidth = 0;
  fTotalHeight = fScrollState = 0;
  fFirstVisible = 1;
  fLastVisible = 0;
  const sWORD available = height;
  sWORD visibleHeight = 0;
  for (VMenuItem* item : fItems) {
    sWORD check = 0, text = 0, modifier = 0, key = 0;
    sWORD h = item->Measure(painter, fRowHeight, check, text, modifier, key);
    fCheckWidth = std::max(fCheckWidth, check);
    fTextWidth = std::max(fTextWidth, text);
    if (item->HasIcon()) {
      fIconItemWidth = std::max<sWORD>(fIconItemWidth, sWORD(modifier + key));
    } else {
      fModifierWidth = std::max(fModifierWidth, modifier);
      fKeyWidth = std::max(fKeyWidth, key);
    }
    fTotalHeight = sWORD(fTotalHeight + h);
    if (fTotalHeight + fRowHeight < available) {
      ++fLastVisible;
      visibleHeight = fTotalHeight;
    }
  }
  height = available < fTotalHeight ? sWORD(visibleHeight + fRowHeight) : fTotalHeight;
  width = sWORD(std::max<sWORD>(fCheckWidth, sWORD(win32::GetSystemMetrics(win32::SM_CXMENUCHECK))) + fTextWidth);
  if (fIconItemWidth != 0) {
    if (fModifierWidth == 0 && fKeyWidth == 0)
      width = sWORD(width + fIconItemWidth + 13);
    else if (fIconItemWidth - fModifierWidth - fKeyWidth > 0)
      width = sWORD(width + fIconItemWidth - fModifierWidth - fKeyWidth);
  }
}

sWORD VTextMenu::GetItemWidth() const {
  return sWORD(fCheckWidth + fTextWidth + fModifierWidth + fKeyWidth + 13);
}

void VTextMenu::DrawItem(VPainter& painter, VMenuItem* item, sWORD width, bool highlighted) {
  if (item) item->Draw(painter, highlighted, width, fCheckWidth, fTextWidth, fModifierWidth, fKeyWidth);
}

void VTextMenu::GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD&, sWORD& height) {
  if (index < 1) return;
  x = 0;
  sLONG top = fFirstVisible == 1 ? 0 : fRowHeight;
  for (sLONG i = std::max<sLONG>(fFirstVisible, 1); i < index; ++i)
    if (VMenuItem* item = GetItem(i)) top += item->GetHeight();
  y = sWORD(top);
  VMenuItem* item = GetItem(index);
  height = item ? item->GetHeight() : 0;
}

void VTextMenu::DrawItemAt(VPainter& painter, sWORD width, sWORD index, bool highlighted) {
  sWORD x = 0, y = 0, w = width, h = 0;
  GetItemBounds(index, x, y, w, h);
  painter.PushOrigin(0, y);
  DrawItem(painter, GetItem(index), width, highlighted);
  painter.PopOrigin();
}

void VTextMenu::DrawScrollBand(VPainter& painter, sWORD width, sWORD height, sWORD, bool hot) {
  painter.SetFillColor(hot ? 34 : 33);
  painter.FillRect(0, 0, width, height);
  painter.SetTextColor(hot ? 28 : (fCommand && fCommand->IsEnabled() ? 25 : 29));
}

void VTextMenu::DrawMenu(VPainter& painter, sWORD width, sWORD height) {
  painter.SetThemeFont(fFontKind ? 1 : 0);
  if (fTotalHeight <= height) {
    sLONG y = 0;
    for (VMenuItem* item : fItems) {
      painter.PushOrigin(0, y);
      DrawItem(painter, item, width, false);
      painter.PopOrigin();
      y += item->GetHeight();
    }
    return;
  }
  sLONG y = 0;
  if (fFirstVisible > 1) {
    DrawScrollBand(painter, width, fRowHeight, 1, fScrollState == 1);
    y = fRowHeight;
  }
  for (sLONG i = fFirstVisible; i <= fLastVisible; ++i)
    if (VMenuItem* item = GetItem(i)) {
      painter.PushOrigin(0, y);
      DrawItem(painter, item, width, false);
      painter.PopOrigin();
      y += item->GetHeight();
    }
  if (fLastVisible < CountItems()) {
    painter.PushOrigin(0, height - fRowHeight);
    DrawScrollBand(painter, width, fRowHeight, 2, fScrollState == 2);
    painter.PopOrigin();
  }
}

sWORD VTextMenu::ItemAt(sWORD y, sWORD first, sWORD top) const {
  sLONG at = top;
  for (sLONG i = first; i <= CountItems(); ++i) {
    at += GetItem(i)->GetHeight();
    if (y < at) return sWORD(i);
  }
  return 0;
}

sWORD VTextMenu::TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
  sWORD item = 0;
  if (fTotalHeight <= height) {
    if (y > 0 && y < height && x > 0 && x < width) item = ItemAt(y, 1, 0);
  } else if (x >= 0 && x <= width && y >= 0 && y <= height) {
    sWORD state = 0;
    if (fFirstVisible > 1 && y <= fRowHeight)
      state = 1;
    else if (fLastVisible < CountItems() && y >= height - fRowHeight)
      state = 2;
    else
      item = ItemAt(y, fFirstVisible, fFirstVisible > 1 ? fRowHeight : 0);
    if (state != 0) {
      // A band scrolls the menu: by three items in its outer half when there is room.
      sWORD step = 1;
      if (state == 1) {
        if (fFirstVisible > 4 && y < fRowHeight / 2) step = 3;
        step = std::min<sWORD>(step, sWORD(fFirstVisible - 1));
        fFirstVisible = sWORD(fFirstVisible - step);
        fLastVisible = sWORD(fLastVisible - step);
        if (fFirstVisible <= 2) {
          fLastVisible = sWORD(fLastVisible - (fFirstVisible - 1));
          fFirstVisible = 1;
          state = 0;
          item = 1;
        }
      } else {
        if (CountItems() - fLastVisible > 4 && y > height - fRowHeight / 2) step = 3;
        step = std::min<sWORD>(step, sWORD(CountItems() - fLastVisible));
        fFirstVisible = sWORD(fFirstVisible + step);
        fLastVisible = sWORD(fLastVisible + step);
        if (fLastVisible >= CountItems() - 1) {
          fLastVisible = sWORD(CountItems());
          state = 0;
          item = sWORD(CountItems());
        }
      }
      DrawBackground(painter, width, height);
      fScrollState = state;
      DrawMenu(painter, width, height);
      hot = 0;
    }
    fScrollState = state;
  }
  if (outItem) *outItem = item;
  VMenuItem* found = GetItem(item);
  sWORD newHot = found && found->IsEnabled() ? item : 0;
  if (newHot != hot) {
    if (hot > 0) DrawItemAt(painter, width, hot, false);
    if (newHot > 0) DrawItemAt(painter, width, newHot, true);
  }
  return newHot;
}

}  // namespace oldbox
