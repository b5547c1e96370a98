#include "legacy/toolbox/menus/VFontMenu.h"

#include <algorithm>
#include <string>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

VArrayString* gFontListForTests = nullptr;

win32::UINT FontItemState(const VCommand* command, bool checked) {
  return (command && command->IsEnabled() ? win32::MFS_ENABLED : win32::MFS_GRAYED) | (checked ? win32::UINT(win32::MFS_CHECKED) : 0u);
}

// The check mark of the Mac character set.
constexpr uBYTE kMacCheckMark = 18;

}  // namespace

VFontMenu::VFontMenu(VMenu* parent, VPainter*, sLONG command, uBYTE listKind) : VMenu(parent, command), fListKind(listKind) {}
VFontMenu::VFontMenu(VFrame* owner, VPainter*, sLONG command, uBYTE listKind) : VMenu(owner, command), fListKind(listKind) {}
VFontMenu::~VFontMenu() { VFontMenu::DisposeNativeMenu(false); }

void VFontMenu::SetFontListForTests(VArrayString* list) { gFontListForTests = list; }

VArrayString* VFontMenu::GetFontList() const {
  return gFontListForTests ? gFontListForTests : VSystem::Get().GetFontList(fListKind != 0);
}

sLONG VFontMenu::CountItems() const {
  VArrayString* list = GetFontList();
  return list ? list->GetCount() : 0;
}

void VFontMenu::BuildNativeMenu(VPainter*, bool popup, bool) {
  VArrayString* list = GetFontList();
  if (!fCommand || !list) return;
  if (!popup) fCommand->AddMenuListener(this);
  VValue* value = fCommand->GetValue();
  if (!value || value->GetValueKind() != kValueString) {
    auto* first = new VStr<255>;
    if (list->GetCount() > 0) list->GetString(*first, nullptr, 1);
    fCommand->SetValue(nullptr, first, true, 1);
  }
  VStr<255> current;
  fCommand->GetValueText(current);
  // A new handle at every build.
  DestroyNativeMenu();
  fNativeMenu = popup ? win32::CreatePopupMenu() : win32::CreateMenu();
  const sLONG count = list->GetCount();
  const sLONG rows = MenuRowsPerColumn(count);
  sLONG row = 0;
  for (sLONG j = 1; j <= count; ++j) {
    VStr<255> name;
    list->GetString(name, nullptr, j);
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE | win32::MIIM_ID | win32::MIIM_TYPE | win32::MIIM_DATA;
    bool columnHead = false;
    if (++row > rows) {
      row = 1;
      columnHead = true;
    }
    info.fType = columnHead ? win32::MFT_MENUBARBREAK : win32::MFT_STRING;
    auto* line = new WinMenuLine(this, sWORD(j));
    if (line->GetID() == 0) {
      delete line;
      break;
    }
    info.wID = win32::UINT(line->GetID());
    char ansi[256];
    name.ToCString(ansi, sizeof ansi, kCharSetAnsi);
    info.dwTypeData = ansi;
    info.fState = FontItemState(fCommand, name.Compare(current, true) == 0);
    win32::InsertMenuItemA(fNativeMenu, win32::UINT(j - 1), true, &info);
  }
}

void VFontMenu::CommandChanged(VCommand* command) {
  VArrayString* list = GetFontList();
  if (!fNativeMenu || !command || !list) return;
  VStr<255> current;
  command->GetValueText(current);
  sLONG found = 0;
  for (sLONG j = 1; j <= list->GetCount() && !found; ++j) {
    VStr<255> name;
    list->GetString(name, nullptr, j);
    if (name.Compare(current, true) == 0) found = j;
  }
  const int count = win32::GetMenuItemCount(fNativeMenu);
  for (int p = 0; p < count; ++p) {
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE;
    info.fState = FontItemState(command, p + 1 == found);
    win32::SetMenuItemInfoA(fNativeMenu, win32::UINT(p), true, &info);
  }
}

void VFontMenu::ChooseItem(sLONG index) {
  VArrayString* list = GetFontList();
  if (!fCommand || !list || index < 1 || index > list->GetCount()) return;
  VStr<255> name;
  list->GetString(name, nullptr, index);
  VValue* value = fCommand->GetValue();
  const bool made = !value || value->GetValueKind() != kValueString;
  if (made) value = new VStr<255>;
  value->FromString(name);
  fCommand->SetValue(nullptr, value, true, 1);
  NotifyChoice(this, fCommand->GetID(), 0);
}

void VFontMenu::MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) {
  painter.SetThemeFont(fFontKind ? 1 : 0);
  VArrayString* list = GetFontList();
  const sLONG count = CountItems();
  sWORD widest = 0;
  for (sLONG j = 1; j <= count; ++j) {
    VStr<255> name;
    list->GetString(name, nullptr, j);
    widest = std::max<sWORD>(widest, sWORD(painter.GetStringWidth(name)));
  }
  VStr<4> mark;
  mark.SetChar(kMacCheckMark, kCharSetMac);
  const sWORD markWidth = sWORD(painter.GetStringWidth(mark));
  width = sWORD(widest + markWidth + 12);
  fMarkWidth = sWORD(markWidth + 2);
  fFirstVisible = 1;
  fRowHeight = painter.GetLineHeight();
  fTotalHeight = sWORD(count * fRowHeight);
  const sWORD available = height;
  if (available < fTotalHeight) {
    fLastVisible = sWORD(available / fRowHeight - 1);
    height = sWORD(fRowHeight * (available / fRowHeight));
  } else {
    height = fTotalHeight;
    fLastVisible = sWORD(count);
  }
}

void VFontMenu::DrawFontItem(VPainter& painter, const VString& name, sWORD width, bool highlighted, bool checked) {
  painter.SetFillColor(highlighted ? 34 : 33);
  painter.FillRect(0, 0, width, fRowHeight);
  painter.SetTextColor(highlighted ? 32 : 25);
  const double baseline = painter.GetFontAscent();
  if (checked) {
    VStr<4> mark;
    mark.SetChar(kMacCheckMark, kCharSetMac);
    painter.SetTextPosition(0, baseline, true);
    painter.DrawVString(mark);
  }
  painter.SetTextPosition(fMarkWidth + 4, baseline, true);
  painter.DrawVString(name);
}

void VFontMenu::DrawScrollBand(VPainter& painter, sWORD width, sWORD, bool hot) {
  painter.SetFillColor(hot ? 34 : 33);
  painter.FillRect(0, 0, width, fRowHeight);
  painter.SetTextColor(hot ? 32 : 25);
}

void VFontMenu::GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD&, sWORD& height) {
  if (index < 1) return;
  x = 0;
  y = sWORD((fFirstVisible == 1 ? 0 : fRowHeight) + (index - fFirstVisible) * fRowHeight);
  height = fRowHeight;
}

void VFontMenu::DrawMenu(VPainter& painter, sWORD width, sWORD height) {
  painter.SetThemeFont(fFontKind ? 1 : 0);
  VArrayString* list = GetFontList();
  if (!list) return;
  const bool fits = fTotalHeight <= height;
  sLONG y = 0;
  if (!fits && fFirstVisible >= 2) {
    DrawScrollBand(painter, width, 1, fScrollState == 1);
    y = fRowHeight;
  }
  const sLONG first = fits ? 1 : fFirstVisible, last = fits ? CountItems() : fLastVisible;
  for (sLONG r = first; r <= last; ++r, y += fRowHeight) {
    VStr<255> name;
    list->GetString(name, nullptr, r);
    painter.PushOrigin(0, y);
    DrawFontItem(painter, name, width, false, false);
    painter.PopOrigin();
  }
  if (!fits && fLastVisible < CountItems()) {
    painter.PushOrigin(0, height - fRowHeight);
    DrawScrollBand(painter, width, 2, fScrollState == 2);
    painter.PopOrigin();
  }
}

sWORD VFontMenu::TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
  VArrayString* list = GetFontList();
  if (!list || fRowHeight <= 0) return 0;
  sWORD row = 0;
  if (x > 0 && x < width && y > 0 && y < height) {
    if (fTotalHeight <= height) {
      row = sWORD(y / fRowHeight + 1);
    } else if (fFirstVisible >= 2 && y <= fRowHeight) {
      fScrollState = 1;
      const sWORD step = sWORD(fFirstVisible > 3 && y < fRowHeight / 2 ? 3 : 1);
      fFirstVisible = sWORD(std::max(1, fFirstVisible - step));
      fLastVisible = sWORD(fLastVisible - step);
      if (fFirstVisible == 1) {
        fScrollState = 0;
        row = 1;
      }
      DrawMenu(painter, width, height);
    } else if (fLastVisible < CountItems() && y >= height - fRowHeight) {
      fScrollState = 2;
      const sWORD step = sWORD(CountItems() - fLastVisible > 3 && y > height - fRowHeight / 2 ? 3 : 1);
      fLastVisible = sWORD(std::min<sLONG>(CountItems(), fLastVisible + step));
      fFirstVisible = sWORD(fFirstVisible + step);
      if (fLastVisible == CountItems()) {
        fScrollState = 0;
        row = sWORD(CountItems());
      }
      DrawMenu(painter, width, height);
    } else {
      fScrollState = 0;
      row = sWORD((fFirstVisible == 1 ? fFirstVisible : fFirstVisible - 1) + y / fRowHeight);
    }
  }
  if (outItem) *outItem = row;
  if (row != hot) {
    auto drawRow = [&](sWORD r, bool highlighted) {
      if (r < 1 || r > CountItems()) return;
      sWORD rx = 0, ry = 0, rw = width, rh = 0;
      GetItemBounds(r, rx, ry, rw, rh);
      VStr<255> name;
      list->GetString(name, nullptr, r);
      painter.PushOrigin(0, ry);
      DrawFontItem(painter, name, width, highlighted, false);
      painter.PopOrigin();
    };
    drawRow(hot, false);
    drawRow(row, true);
  }
  return row;
}

}  // namespace oldbox
