#include "ui/dialogs/ChoiceListDialogs.h"

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "forms/input/DialQzRec.h"
#include "forms/records/VFormRecords.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/view/VTreeView.h"
#include "resources/CPseudoResManager.h"
#include "ui/dialogs/FormRecordUtilities.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

const VString kListVariable("MyEnumList");

// A new enterable item as the editor adds them: reference -1 and its key "X" -1.
VTreeItem* NewEditorItem(VTree* list, sLONG position) {
  VTreeItem* item = list->NewItemAt(position);
  item->SetRef(-1);
  item->SetEnterable(true);
  item->SetLongProperty(VString("X"), -1);
  return item;
}

bool HasStoredList(VQzDatabase* database, sLONG listId) {
  CPseudoResManager* store = database ? database->GetPseudoResourceManager() : nullptr;
  std::vector<nexa::uBYTE> bytes;
  return store && store->GetResource(kResType_ChoiceList, listId, bytes);
}

// Runs a dialog form's record until it ends or one of the stop objects is hit.
struct DialogStep {
  bool finished = false;
  bool cancelled = true;
  VString hit;
};

DialogStep Step(DialQzRec* record) {
  DialogStep step;
  step.finished = ModalDialog(record, step.hit, &step.cancelled);
  saisierec* controller = record->GetController();
  if (!step.finished && ChoiceListDialogEventFilter(record, step.hit, 0, controller && controller->lastClickDouble)) {
    step.finished = true;
    step.cancelled = false;
  }
  return step;
}

}  // namespace

bool ChoiceListDialogEventFilter(DialQzRec* record, const VString& hitObject, sLONG keyCode, bool doubleClick) {
  saisierec* controller = record ? record->GetController() : nullptr;
  if (!controller) return false;
  if (keyCode == 9) {
    controller->finished = true;
    controller->cancelled = true;
    return true;
  }
  if (doubleClick && (hitObject.EqualToString(kListVariable, true) || hitObject.EqualToString(VString("EnumList"), true))) {
    controller->finished = true;
    controller->cancelled = false;
    return true;
  }
  return false;
}

bool RunChoiceListPicker(VQzDatabase* database, void* parentWindow, sLONG listId, VString& outText,
                         sLONG& outReference) {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!HasStoredList(database, listId) || !user || !user->GetLanguageContext() || !dialogs) return false;
  outText.Clear();
  auto list = VRefPtr<VTree>::Adopt(NewTreeFromChoiceList(listId, database));
  if (!list) return false;
  VString name;
  GetEnumNameOrEmpty(database, listId, name);
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogText(record, VString("mess0"), name);
  SetDialogLong(record, kListVariable, list->GetListRef());
  const bool editable = list->GetEditableByUser();
  OpenDialogByName(VString("GetEnumList"), 1, record);
  EnableDialogObject(record, VString("GetEnumList"), false);
  if (!editable) EnableDialogObject(record, VString("bModify"), false);
  DialogStep step;
  bool modify = false;
  while (!step.finished && !record->ended) {
    step = Step(record);
    if (step.hit.EqualToString(VString("bModify"), true)) {
      modify = true;
      break;
    }
  }
  bool answer = false;
  if (!modify) {
    if (step.cancelled || !step.finished) {
      outText.Clear();
    } else {
      answer = true;
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record));
      if (item) {
        outText = item->GetTextRef();
        outReference = item->GetRef();
      } else {
        outText.Clear();
      }
    }
  }
  CloseDialog(record, false);
  // The language's reference to the list goes with the dialog.
  list->DropLanguageOwnership();
  if (modify && editable) return RunChoiceListEditor(database, parentWindow, listId, outText, outReference);
  return answer;
}

bool RunChoiceListEditor(VQzDatabase* database, void*, sLONG listId, VString& outText, sLONG& outReference) {
  outReference = -1;
  VEnumManager_resource* manager = GetDatabaseEnumManager(database);
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!manager || !manager->LockForEditing(nullptr) || !user || !user->GetLanguageContext() || !dialogs) {
    outText.Clear();
    return false;
  }
  auto list = VRefPtr<VTree>::Adopt(NewTreeFromChoiceList(listId, database));
  if (!list) return false;
  VString name;
  GetEnumNameOrEmpty(database, listId, name);
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogLong(record, kListVariable, list->GetListRef());
  SetDialogText(record, VString("mess0"), name);
  // Items are edited in place in the list.
  list->SetEditableByUser(true);
  OpenDialogByName(VString("ModifyEnumList"), 1, record);
  outText.Clear();
  if (list->GetItemCount() == 0) {
    VRefPtr<VTreeItem> first = VRefPtr<VTreeItem>::Adopt(NewEditorItem(list.Get(), 0));
    SelectDialogListItem(list.Get(), record, first.Get());
  }
  DialogStep step;
  bool reordered = false;
  while (!step.finished && !record->ended) {
    step = Step(record);
    EnableDialogObject(record, VString("bAppend"), true);
    const VString& hit = step.hit;
    if (hit.EqualToString(VString("bInsert"), true) || hit.EqualToString(VString("bAppend"), true)) {
      sLONG position = 0;
      if (hit.EqualToString(VString("bInsert"), true)) {
        VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record));
        if (selected) position = selected->GetPositionInParent();
      }
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(NewEditorItem(list.Get(), position));
      SelectDialogListItem(list.Get(), record, item.Get());
      if (IDisplayLink* view = DialogListView(list.Get(), record))
        if (auto* area = dynamic_cast<VTreeViewArea*>(view)) area->BeginEditing(item.Get());
      RefreshDialog(record);
      GotoDialogObject(record, kListVariable);
    } else if (hit.EqualToString(VString("bSort"), true)) {
      list->SortItems(true, nullptr, nullptr);
      reordered = true;
      RefreshDialog(record);
    } else if (hit.EqualToString(VString("bDelete"), true)) {
      VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record));
      if (selected && selected->GetParentTree()) {
        if (selected->HasChildren()) selected->GetSubList()->RemoveAllItems(true, false, false, false, 1);
        VRefPtr<VTree> holding(selected->GetParentTree());
        holding->RemoveItem(selected.Get(), true);
      }
      reordered = true;
      RefreshDialog(record);
    }
    if (hit.EqualToString(VString("EnumList"), true) || hit.EqualToString(kListVariable, true) || reordered) {
      VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record));
      if (selected) outReference = selected->GetRef();
    }
  }
  // An edit still open is kept, as leaving the list would keep it.
  if (IDisplayLink* view = DialogListView(list.Get(), record))
    if (auto* area = dynamic_cast<VTreeViewArea*>(view)) area->EndEditing(false);
  VRefPtr<VTreeItem> selected = VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list.Get(), record));
  if (selected) outText = selected->GetTextRef();
  const bool accepted = step.finished && !step.cancelled;
  if (accepted) GetTreeCommands()->StoreTreeAsChoiceList(list.Get(), listId, database);
  CloseDialog(record, false);
  list->DropLanguageOwnership();
  return accepted;
}

void InstallChoiceListDialogs() {
  InstallTreeViewServices();
  SetChoiceListPicker(&RunChoiceListPicker);
  SetDialogDatabaseProvider(&GetDialogDatabase);
}
