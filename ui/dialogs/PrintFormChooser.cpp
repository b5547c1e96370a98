#include "ui/dialogs/PrintFormChooser.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/OutputFormName.h"
#include "design/VCurrentForm.h"
#include "forms/FormPreviewPicture.h"
#include "forms/VFormList.h"
#include "forms/input/DialQzRec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "lists/VTree.h"
#include "platform/fenestra/VApplication.h"
#include "platform/pictor/VPicture.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/FormRecordUtilities.h"

using namespace nexa;

namespace {

constexpr sLONG kMarkStrings = 19;
constexpr sLONG kFormIcon = 501, kTableIcon = 500;

VString Mark(sLONG entry, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, kMarkStrings, entry) || text.IsEmpty()) text = VString(fallback);
  VString first;
  first.AppendUniChar(text[0]);
  return first;
}

// The form the process uses in the slot, else the table's default one of that kind.
sLONG CurrentFormKey(VFormList* forms, VDBTableContext* context, int slot) {
  if (context)
    if (VCurrentForm* chosen = VCurrentForm::FromSlot(context->GetFormSlot(slot)); chosen && chosen->HasForm())
      return chosen->GetFormKey();
  return slot == 0 ? forms->GetFirstSelectedValue() : forms->GetSecondSelectedValue();
}

struct Entry {
  VString name;
  sLONG ref;
};

// The visible forms of the list, by name.
std::vector<Entry> FormEntries(VFormList* forms, bool marks, VDBTableContext* context) {
  std::vector<Entry> entries;
  if (!forms) return entries;
  const sLONG input = marks ? CurrentFormKey(forms, context, 0) : 0;
  const sLONG output = marks ? CurrentFormKey(forms, context, 1) : 0;
  for (sLONG i = 1; i <= forms->CountForms(); ++i) {
    VFormInfo* info = forms->NewFormInfoByIndex(i);
    if (!info) continue;
    if (info->IsDescriptorFlagClear()) {
      const sLONG key = info->GetFormKey();
      VString name = info->GetName();
      if (marks && key != 0 && (key == input || key == output)) {
        VString marked =
            key == input && key == output ? Mark(17, "B") : (key == input ? Mark(2, "I") : Mark(1, "O"));
        marked += VString(" ");
        marked += name;
        name = marked;
      }
      entries.push_back({name, key});
    }
    info->Release();
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.name.CompareToString(b.name) < 0; });
  return entries;
}

VTreeItem* AppendEntry(VTree* list, const VString& name, sLONG ref, sLONG icon) {
  list->AppendItem(name, ref);
  VTreeItem* item = list->GetItemAt(list->GetItemCount());
  item->SetIconRef(icon);
  item->SetCollapsed(false);
  return item;
}

VFormList* FormsOf(VQzDatabase* database, VDBQzTableProxy* table) {
  return table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

}  // namespace

void FillFormList(VTree* list, VQzDatabase* database, bool allTables, VDBQzTableProxy* table, bool marks,
                  VDBTableContext* context) {
  if (!list || !database) return;
  if (allTables) {
    std::vector<std::pair<Entry, VDBQzTableProxy*>> tables;
    for (sLONG n = database->NextTableNumber(0); n > 0; n = database->NextTableNumber(n)) {
      VDBQzTableProxy* proxy = database->GetTableProxy(n);
      if (!IsTableVisibleAndNotTrashed(proxy)) continue;
      VString name;
      GetTableName(proxy, name);
      tables.push_back({{name, n}, proxy});
    }
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto& a, const auto& b) { return a.first.name.CompareToString(b.first.name) < 0; });
    for (const auto& [entry, proxy] : tables) {
      VTreeItem* item = AppendEntry(list, entry.name, entry.ref, kTableIcon);
      auto forms = VRefPtr<VTree>::Adopt(NewTableFormList(database, proxy));
      item->SetSubList(forms.Get());
    }
    return;
  }
  for (const Entry& entry : FormEntries(FormsOf(database, table), marks && table, context))
    AppendEntry(list, entry.name, entry.ref, kFormIcon);
}

VTree* NewTableFormList(VQzDatabase* database, VDBQzTableProxy* table) {
  auto* list = new VTree;
  if (database)
    for (const Entry& entry : FormEntries(FormsOf(database, table), false, nullptr))
      AppendEntry(list, entry.name, 0, kFormIcon);
  return list;
}

namespace {

// One run of "ChooseFormatPrint": the list shows in the pop-up's array "aForms".
class PrintFormChooser {
 public:
  PrintFormChooser(VQzDatabase* database, VDBQzTableProxy* table, taskuser* user)
      : fDatabase(database), fTable(table), fContext(user->GetLanguageContext()) {
    VDBBaseContext* base = user->GetBaseContext();
    fTableContext = base && table ? base->GetTableContext(table, true) : nullptr;
  }

  bool Run() {
    VQzDatabase* dialogs = GetDialogDatabase();
    if (!dialogs) return false;
    auto list = VRefPtr<VTree>::Adopt(new VTree);
    FillFormList(list.Get(), fDatabase, false, fTable, true, fTableContext);
    fList = list.Get();
    DialQzRec* record = NewDialogRecord(dialogs, fContext);
    fRecord = record;
    SetDialogLong(record, VString("lfield"), list->GetListRef());
    fNames = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(record->GetLanguageContext(), 1, VString("aForms"), 5));
    {
      VDataSource_array array(fNames.Get());
      array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
      array.DeleteElements(1, array.GetCount());
      for (sLONG i = 1; i <= list->GetItemCount(); ++i) array.AppendText(list->GetItemAt(i)->GetTextRef());
    }
    OpenDialogByName(VString("ChooseFormatPrint"), 1, record);
    {
      DialQzRec* batch = BeginDialogChanges(record);
      VDataSource_array(fNames.Get()).SetSelectedElement(list->GetItemCount() > 0 ? 1 : 0);
      ShowSelection(false);
      EndDialogChanges(batch);
    }
    bool finished = record->ended, cancelled = true;
    while (!finished) {
      VString hit;
      finished = ModalDialog(record, hit, &cancelled);
      if (!finished && (hit.EqualToString(VString("aForms")) || hit.EqualToString(VString("lfield")))) {
        DialQzRec* batch = BeginDialogChanges(record);
        ShowSelection(VEventMgr::IsAlternateKeyDown());
        EndDialogChanges(batch);
      }
    }
    bool chosen = false;
    if (!cancelled)
      if (const VTreeItem* item = Selected()) chosen = Choose(item->GetRef());
    CloseDialog(record, false);
    return chosen;
  }

 private:
  const VTreeItem* Selected() const { return fList->GetItemAt(VDataSource_array(fNames.Get()).GetSelectedElement()); }

  // "bOk" only with a form selected; its picture, none with Alt held.
  void ShowSelection(bool altDown) {
    const VTreeItem* item = Selected();
    EnableDialogObject(fRecord, VString("bOk"), item != nullptr);
    std::unique_ptr<VPicture> preview(
        item && !altDown ? NewFormPreviewPicture(fDatabase, fContext, fTable, item->GetRef()) : nullptr);
    SetDialogPicture(fRecord, VString("preview"), preview.get());
  }

  bool Choose(sLONG key) {
    VFormList* forms = FormsOf(fDatabase, fTable);
    VString name;
    sLONG found = 0;
    const sLONG index = forms ? forms->FindFormByKey(key) : 0;
    if (index < 1 || !forms->GetFormAt(index, &found, &name)) return false;
    if (fTableContext) {
      auto chosen = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(fTable));
      chosen->SetForm(found, name);
      HandFormToTableContext(*fTableContext, 1, *chosen);
    }
    UseOutputFormName(fContext, name, fTable);
    return true;
  }

  VQzDatabase* fDatabase;
  VDBQzTableProxy* fTable;
  VDBLanguageContext* fContext;
  VDBTableContext* fTableContext = nullptr;
  VTree* fList = nullptr;
  DialQzRec* fRecord = nullptr;
  VRefPtr<VDataSource_variable> fNames;
};

}  // namespace

bool RunPrintFormChooser(VQzDatabase* database, VDBQzTableProxy* table) {
  taskuser* user = GetCurrentTaskUser();
  if (!database || !user || !user->GetLanguageContext()) return false;
  return PrintFormChooser(database, table, user).Run();
}
