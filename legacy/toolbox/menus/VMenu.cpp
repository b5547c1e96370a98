#include "legacy/toolbox/menus/VMenu.h"

#include <memory>
#include <set>
#include <string>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/dragdrop/VCursor.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VFrame.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

std::vector<WinMenuLine*>* gMenuLines = nullptr;
// The empty slots of the table, lowest first.
std::set<size_t>* gFreeSlots = nullptr;
win32::HBITMAP gMixedBitmap = nullptr;
sLONG gMenuScreenHeight = 0;
// The self-drawn item being measured or tracked, and the one last under the mouse.
VMenuFull* gTrackedFull = nullptr;
VMenuFull* gLastUnderMouse = nullptr;

std::vector<WinMenuLine*>& MenuLines() {
  if (!gMenuLines) gMenuLines = new std::vector<WinMenuLine*>;
  if (!gFreeSlots) gFreeSlots = new std::set<size_t>;
  return *gMenuLines;
}

void EmptySlot(size_t slot) {
  (*gMenuLines)[slot] = nullptr;
  gFreeSlots->insert(slot);
}

// A painter on a device context the tracker lends, else one that only measures.
std::unique_ptr<VPainter> PainterOn(void* dc) {
  if (dc) return std::make_unique<VScreenPainter>(static_cast<win32::HDC>(dc));
  return std::make_unique<VComputingPainter>();
}

class MenuOwner : public win32::IMenuOwner {
 public:
  void MeasureItem(uintptr_t itemData, int& width, int& height) override {
    auto* object = reinterpret_cast<VMenuObject*>(itemData);
    width = height = 0;
    if (!object) return;
    sWORD w = 0, h = 0;
    if (object->IsItem()) {
      gTrackedFull = nullptr;
      object->GetItemSize(w, h);
    } else {
      VComputingPainter painter;
      gTrackedFull = static_cast<VMenuFull*>(object);
      h = 32767;
      gTrackedFull->MeasureFull(painter, w, h);
    }
    // The system adds the check mark column again.
    width = w - win32::GetSystemMetrics(win32::SM_CXMENUCHECK);
    height = h;
  }

  void DrawItem(uintptr_t itemData, void* dc, int left, int top, int right, int bottom, bool selected) override {
    auto* object = reinterpret_cast<VMenuObject*>(itemData);
    if (!object || !object->GetMenu()) return;
    std::unique_ptr<VPainter> painter = PainterOn(dc);
    if (object->IsItem()) {
      auto* item = static_cast<VMenuItem*>(object);
      painter->SetThemeFont(item->GetFontKind() ? 1 : 0);
      painter->PushOrigin(0, top);
      object->GetMenu()->DrawItem(*painter, item, sWORD(right - left), selected);
      painter->PopOrigin();
    } else {
      static_cast<VMenuFull*>(object)->DrawFull(*painter, sWORD(right - left), sWORD(bottom - top));
    }
  }

  void EnterIdle(win32::HMENU popup, void* dc, int width, int height, int x, int y, bool inside) override {
    if (!gTrackedFull) return;
    if (inside) {
      gLastUnderMouse = nullptr;
      win32::MENUITEMINFOA info;
      info.fMask = win32::MIIM_DATA | win32::MIIM_TYPE;
      if (!win32::GetMenuItemInfoA(popup, 0, true, &info) || !(info.fType & win32::MFT_OWNERDRAW)) return;
      auto* object = reinterpret_cast<VMenuObject*>(info.dwItemData);
      if (!object || object->IsItem()) return;
      gLastUnderMouse = static_cast<VMenuFull*>(object);
      VMenu* menu = object->GetMenu();
      if (!menu || !menu->IsCustom()) return;
      std::unique_ptr<VPainter> painter = PainterOn(dc);
      menu->SetHotItem(menu->TrackMouse(*painter, sWORD(width), sWORD(height), sWORD(x), sWORD(y), menu->GetHotItem(), nullptr));
    } else if (gLastUnderMouse) {
      VMenu* menu = gLastUnderMouse->GetMenu();
      if (menu && menu->IsCustom()) {
        std::unique_ptr<VPainter> painter = PainterOn(dc);
        menu->TrackMouse(*painter, sWORD(width), sWORD(height), sWORD(x), sWORD(y), menu->GetHotItem(), nullptr);
        menu->SetHotItem(-1);
      }
      gLastUnderMouse = nullptr;
    }
  }
};

}  // namespace

// ---- The identifier table

WinMenuLine::WinMenuLine(VMenu* menu, sWORD item) : fMenu(menu), fItem(item) {
  std::vector<WinMenuLine*>& lines = MenuLines();
  if (!gFreeSlots->empty()) {
    const size_t slot = *gFreeSlots->begin();
    gFreeSlots->erase(gFreeSlots->begin());
    lines[slot] = this;
    fID = sWORD(slot + 1);
    return;
  }
  // Every identifier is in use: this entry names nothing rather than a live item's identifier.
  if (sLONG(lines.size()) >= kMaxIdentifiers) return;
  lines.push_back(this);
  fID = sWORD(lines.size());
}

WinMenuLine::~WinMenuLine() {
  if (fID > 0 && gMenuLines && size_t(fID) <= gMenuLines->size() && (*gMenuLines)[size_t(fID - 1)] == this)
    EmptySlot(size_t(fID - 1));
}

WinMenuLine* WinMenuLine::Find(sLONG id) {
  if (id < 1 || !gMenuLines || size_t(id) > gMenuLines->size()) return nullptr;
  return (*gMenuLines)[size_t(id - 1)];
}

void WinMenuLine::RemoveLinesOf(VMenu* menu) {
  if (!gMenuLines) return;
  for (size_t slot = 0; slot < gMenuLines->size(); ++slot)
    if (WinMenuLine* line = (*gMenuLines)[slot]; line && line->fMenu == menu) {
      EmptySlot(slot);
      line->fID = 0;
      delete line;
    }
}

sLONG WinMenuLine::CountLines() {
  sLONG count = 0;
  if (gMenuLines)
    for (WinMenuLine* line : *gMenuLines) count += line != nullptr;
  return count;
}

void InitMenuLines() {
  MenuLines();
  OpenToolboxResources();
}

void ShutdownMenus() {
  if (gMixedBitmap) win32::DeleteObject(gMixedBitmap);
  gMixedBitmap = nullptr;
  FreeMarkIcons();
  if (gMenuLines) {
    for (WinMenuLine*& line : *gMenuLines) {
      WinMenuLine* gone = line;
      line = nullptr;
      delete gone;
    }
    delete gMenuLines;
    gMenuLines = nullptr;
    delete gFreeSlots;
    gFreeSlots = nullptr;
  }
  gTrackedFull = gLastUnderMouse = nullptr;
  CloseToolboxResources();
}

void* GetMixedStateBitmap() {
  static const unsigned char kBits[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF};
  if (!gMixedBitmap) gMixedBitmap = win32::CreateBitmap(8, 7, 1, 1, kBits);
  return gMixedBitmap;
}

sLONG GetMenuScreenHeight() { return gMenuScreenHeight > 0 ? gMenuScreenHeight : VSystem::GetScreenBottom() + 1; }
void SetMenuScreenHeight(sLONG height) { gMenuScreenHeight = height; }

sLONG MenuRowsPerColumn(sLONG count) {
  sLONG rows = GetMenuScreenHeight() / win32::GetSystemMetrics(win32::SM_CYMENU);
  if (rows < 1) rows = 1;
  if (count > rows) {
    sLONG columns = (count + rows - 1) / rows;
    rows = (count + columns - 1) / columns;
  }
  return rows;
}

// ---- Menus

VMenu::VMenu(VFrame* owner, sLONG command) : fOwnerFrame(owner) { fCommand = FindCommand(command); }
VMenu::VMenu(VMenu* parent, sLONG command) : fParentMenu(parent) { fCommand = FindCommand(command); }
VMenu::VMenu(VMenuBar* bar, sLONG command) : fOwnerBar(bar) { fCommand = FindCommand(command); }

VMenu::~VMenu() {
  // The derived menus have disposed of their items already; what is left is the handle.
  if (fCommand) fCommand->RemoveMenuListener(this);
  DestroyNativeMenu();
  if (gLastUnderMouse && gLastUnderMouse->GetMenu() == this) gLastUnderMouse = nullptr;
  if (gTrackedFull && gTrackedFull->GetMenu() == this) gTrackedFull = nullptr;
}

void VMenu::DisposeNativeMenu(bool) {
  DestroyNativeMenu();
  if (fCommand) fCommand->RemoveMenuListener(this);
}

VCommand* VMenu::FindCommand(sLONG number) {
  if (fOwnerFrame) return fOwnerFrame->FindCommand(number);
  if (fParentMenu) return fParentMenu->FindCommand(number);
  if (fOwnerBar) return fOwnerBar->FindCommand(number);
  return nullptr;
}

void VMenu::ChooseItem(sLONG item) {
  if (!fCommand) return;
  VValue* value = fCommand->GetValue();
  bool made = !value;
  VValue* target = made ? new VLong(item) : value;
  target->FromLong(item);
  fCommand->SetValue(nullptr, target, made || target == value, 1);
  NotifyChoice(this, fCommand->GetID(), 0);
}

void VMenu::NotifyChoice(VMenu* sender, sLONG number, sLONG tag) {
  if (fOwnerFrame) {
    StMenuNotifier notifying(sender);
    fOwnerFrame->Notify(nullptr, number, MessageData(tag));
  } else if (fParentMenu) {
    fParentMenu->NotifyChoice(sender, number, tag);
  } else if (fOwnerBar) {
    fOwnerBar->NotifyChoice(sender, number, tag);
  }
}

VShortcut* VMenu::FindShortcut(sLONG number) {
  if (fOwnerFrame) return fOwnerFrame->FindShortcut(number);
  if (fParentMenu) return fParentMenu->FindShortcut(number);
  if (fOwnerBar) return fOwnerBar->FindShortcut(number);
  return nullptr;
}

VPainter* VMenu::GetPainter() {
  if (fOwnerFrame) return fOwnerFrame->GetPainter();
  if (fParentMenu) return fParentMenu->GetPainter();
  if (fOwnerBar) return fOwnerBar->GetPainter();
  return nullptr;
}

void VMenu::ReleasePainter() {
  if (fOwnerFrame)
    fOwnerFrame->ReleasePainter();
  else if (fParentMenu)
    fParentMenu->ReleasePainter();
  else if (fOwnerBar)
    fOwnerBar->ReleasePainter();
}

void VMenu::DrawBackground(VPainter& painter, sWORD width, sWORD height) {
  painter.SetFillColor(33);
  painter.FillRect(0, 0, width, height);
  painter.SetLineColor(0);
  painter.DrawLine(0, 0, 0, height - 1);
  painter.DrawLine(0, 0, width - 1, 0);
  painter.SetLineColor(21);
  painter.DrawLine(width - 1, 1, width - 1, height - 1);
  painter.DrawLine(1, height - 1, width - 1, height - 1);
}

void VMenu::PopUp(sLONG x, sLONG y, bool rightAlign) {
  SetLook(fLook);
  {
    VComputingPainter painter;
    BuildNativeMenu(&painter, true, false);
    sWORD width = 0, height = 32767;
    MeasureMenu(painter, width, height);
  }
  if (!fNativeMenu) return;
  if (rightAlign) x -= GetItemWidth();
  gLastUnderMouse = nullptr;
  win32::UINT id = win32::TrackPopupMenuEx(fNativeMenu, win32::TPM_RIGHTBUTTON, x, y, &GetMenuOwner());
  WinMenuLine* line = WinMenuLine::Find(sLONG(id));
  if (line && line->GetMenu() && line->GetItem() != 0) {
    fLastChosen = line->GetItem();
    line->GetMenu()->ChooseItem(line->GetItem());
  } else if (gLastUnderMouse && gLastUnderMouse->GetMenu()) {
    VMenu* menu = gLastUnderMouse->GetMenu();
    if (menu->GetHotItem() > 0) menu->ChooseItem(menu->GetHotItem());
  }
  gLastUnderMouse = nullptr;
  gTrackedFull = nullptr;
  DisposeNativeMenu(true);
}

void VMenu::ShowPopUp(sLONG x, sLONG y, bool rightAlign) {
  if (IsTextMenu() && VCursor::GetProcessCursor()) VCursor::GetProcessCursor()->Set(0, false);
  PopUp(x, y, rightAlign);
}

sLONG VMenu::PopUpTextList(sLONG x, sLONG y, const VArrayValue& list) {
  win32::HMENU menu = win32::CreatePopupMenu();
  for (sLONG n = 1; n <= list.GetCount(); ++n) {
    VStr<255> text;
    list.GetString(text, nullptr, n);
    char ansi[256];
    text.ToCString(ansi, sizeof ansi, kCharSetAnsi);
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_TYPE | win32::MIIM_ID | win32::MIIM_STATE;
    info.fType = win32::MFT_STRING;
    info.wID = win32::UINT(n);
    info.dwTypeData = ansi;
    win32::InsertMenuItemA(menu, win32::UINT(n - 1), true, &info);
  }
  win32::UINT chosen =
      win32::TrackPopupMenuEx(menu, win32::TPM_RETURNCMD | win32::TPM_NONOTIFY | win32::TPM_RIGHTBUTTON, x, y, nullptr);
  win32::DestroyMenu(menu);
  return sLONG(chosen);
}

void VMenu::DestroyNativeMenu() {
  if (!fNativeMenu) return;
  WinMenuLine::RemoveLinesOf(this);
  win32::DestroyMenu(fNativeMenu);
  fNativeMenu = nullptr;
}

sLONG VMenu::GetCommandNumber() const { return fCommand ? fCommand->GetID() : 0; }
void VMenu::SetCommandNumber(sLONG number) { fCommand = FindCommand(number); }

VMenuFull* VMenu::GetLastFullItemUnderMouse() { return gLastUnderMouse; }

win32::IMenuOwner& VMenu::GetMenuOwner() {
  static MenuOwner owner;
  return owner;
}

// ---- The menu a choice comes from

namespace {
VMenu* gNotifyingMenu = nullptr;
}

StMenuNotifier::StMenuNotifier(VMenu* menu) : fBefore(gNotifyingMenu) { gNotifyingMenu = menu; }
StMenuNotifier::~StMenuNotifier() { gNotifyingMenu = fBefore; }
VMenu* StMenuNotifier::Current() { return gNotifyingMenu; }

}  // namespace oldbox
