#include "forms/objects/controls/VFormObject_PopUpMenu.h"

#include <vector>

#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "lists/VTree.h"
#include "platform/pictor/VFont.h"

using nexa::sLONG;

namespace {

constexpr sLONG kHierarchicalPopUp = 24;
constexpr sLONG kBevelStyle = 15;

}  // namespace

// The list goes first: it must not tell a half-gone object of its closing.
VFormObject_PopUpMenu::~VFormObject_PopUpMenu() { fFlatList.reset(); }

void VFormObject_PopUpMenu::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  if (saisierec* controller = GetInputController()) controller->lastClickDouble = event.clickCount == 2;
  // A second click while a list is open is the list's.
  if (fFlatList) return;
  OpenList(event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

bool VFormObject_PopUpMenu::OpenListOfTree(sLONG code) {
  VTree* list = GetList();
  if (!list || IsReadOnly() || !IsEnabled()) return false;
  // Pushed in at once, before the list takes the screen.
  fShownPressed = true;
  Invalidate(false, false);
  if (VFormContext* form = GetFormContext()) form->UpdateNow();
  bool menu = false;
  for (sLONG i = 1; i <= list->GetItemCount() && !menu; ++i)
    if (VTreeItem* item = list->GetItemAt(i); item && item->HasChildren()) menu = true;
  // The menu is modal: it is gone on return. A flat list stays until it is released.
  const bool opened = menu ? OpenTreeMenu(code) : OpenFlatList(code);
  if (menu || !fFlatList) {
    fShownPressed = false;
    Invalidate(false, false);
  }
  return opened;
}

bool VFormObject_PopUpMenu::OpenFlatList(sLONG code) {
  VTree* list = GetList();
  nexa::VWindow window = GetFormWindow();
  if (!list || window.IsNull()) return false;
  std::vector<nexa::VString> texts;
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
    VTreeItem* item = list->GetItemAt(i);
    texts.push_back(item ? item->GetDisplayText() : nexa::VString());
  }
  nexa::VString current;
  GetCurrentText(current);
  nexa::VRect box;
  GetWindowBounds(box);
  nexa::VPoint corner = box.GetTopLeft();
  window.LocalToGlobal(corner);
  box.SetPosTo(corner.GetX(), corner.GetY());
  fPendingClick = code;
  fCloseRequested = false;
  fFlatList = std::make_unique<nexa::VDropDown>(this, texts, current, box, false, false);
  fFlatList->SetFont(RetainListFont().Get());
  const sLONG position = GetCurrentPosition();
  if (!fFlatList->Show(corner, position >= 1 && position <= sLONG(texts.size()) ? position - 1 : -1,
                       window.GetNativeWindow())) {
    fFlatList.reset();
    return false;
  }
  fWantsIdle = true;
  Invalidate(false, false);
  return true;
}

void VFormObject_PopUpMenu::ReleaseFlatList() {
  fFlatList.reset();
  fShownPressed = false;
  fCloseRequested = false;
  Invalidate(false, false);
}

void VFormObject_PopUpMenu::Attach(sLONG mode) {
  VFormObject_DropDown::Attach(mode);
  StartOnFirstItem(true);
}

bool VFormObject_PopUpMenu::Update(bool force) {
  const bool updated = VFormObject_DropDown::Update(force);
  StartOnFirstItem(true);
  return updated;
}

void VFormObject_PopUpMenu::StartOnFirstItem(bool redraw) {
  VTree* list = GetList();
  // Once per list shown: an item the user or a method removed later leaves the box empty.
  if (!list || list == fStartedList || list->GetItemCount() == 0) return;
  fStartedList = list;
  nexa::VRefPtr<VTreeItem> current = nexa::VRefPtr<VTreeItem>::Adopt(RetainCurrentDisplayItem());
  if (!current) {
    SetCurrentDisplayItem(list->GetItemAt(1), 1);
    if (redraw) Invalidate(false, false);
  }
}

void VFormObject_PopUpMenu::Idle() {
  if (!fFlatList) return;
  fFlatList->ProcessIdle();
  if (fCloseRequested) ReleaseFlatList();
}

void VFormObject_PopUpMenu::DropDownItemSelected(sLONG index) {
  fCloseRequested = true;
  VTree* list = GetList();
  VTreeItem* item = list ? list->GetItemAt(index + 1) : nullptr;
  if (!item) return;
  const bool changed = GetCurrentPosition() != index + 1;
  SetCurrentDisplayItem(item, index + 1);
  RaiseChoiceEvents(fPendingClick ? fPendingClick : kFormEventClick, changed);
}

bool VFormObject_PopUpMenu::KeyDown(const VFormKeyEvent& event) {
  // Only an open list takes keys: Up and Down move through it, Return chooses.
  if (fFlatList && event.native) fFlatList->HandleKey(event.native);
  return true;
}

void VFormObject_PopUpMenu::GetFocusMoveKeys(std::set<sLONG>& outKeys) const {
  if (fFlatList) {
    outKeys.clear();
    return;
  }
  VFormObject_DropDown::GetFocusMoveKeys(outKeys);
}

void VFormObject_PopUpMenu::Draw(nexa::VGraphicContext* context, sLONG mode) {
  // "!": the object only holds the list for the program; it shows nothing.
  nexa::VString format;
  GetFormat(format, 0);
  if (format.GetLength() == 1 && format[0] == u'!') return;
  // A list linked by the drawing itself shows its first item at once.
  LinkToVariableList();
  StartOnFirstItem(false);
  VFormObject_DropDown::Draw(context, mode);
}

void VFormObject_PopUpMenu::SetButtonStyle(sLONG style) {
  VActiveObjectRecord* r = GetActiveRecord();
  if (!r) return;
  r->actionCode = nexa::uBYTE(style == kBevelStyle && GetControlKind() != kHierarchicalPopUp ? kBevelStyle : 0);
}

VFormObject* VFormObject_PopUpMenu::Duplicate(VDuplicateFromObjectParam& parameters) {
  VDataSource* source = parameters.GetDataSource();
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_PopUpMenu(GetFormContext(), record, GetPage(), source);
  record->object = copy;
  copy->CopyStateFrom(*this);
  nexa::VRefPtr<VTreeItem> current = nexa::VRefPtr<VTreeItem>::Adopt(RetainCurrentDisplayItem());
  copy->SetCurrentDisplayItem(current.Get(), GetCurrentPosition());
  if (!source) copy->ApplyJSONProperties(0);
  return copy;
}

void VFormObject_PopUpMenu::RaiseChoiceEvents(sLONG code, bool changed) {
  ReloadBoundToken(true);
  Invalidate(false, false);
  RaiseClick(code);
  RaiseEvent(kFormEventAfterEdit, 0, true, true);
  if (changed) RaiseEvent(kFormEventDataChange, 0, true, true);
}
