#include "ui/dialogs/PrintFormChooser.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/OutputFormName.h"
#include "forms/VFormList.h"
#include "forms/input/DialQzRec.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "lists/VTree.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kMarkStrings = 19;

VString Mark(sLONG entry, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, kMarkStrings, entry) || text.IsEmpty()) text = VString(fallback);
  VString first;
  first.AppendUniChar(text[0]);
  return first;
}

}  // namespace

void FillFormList(VTree* list, VQzDatabase* database, bool allTables, VDBQzTableProxy* table, bool marks) {
  if (!list || !database) return;
  std::vector<std::pair<VString, sLONG>> items;
  if (allTables) {
    for (sLONG n = database->NextTableNumber(0); n > 0; n = database->NextTableNumber(n)) {
      VDBQzTableProxy* proxy = database->GetTableProxy(n);
      if (!proxy) continue;
      VString name;
      GetTableName(proxy, name);
      items.emplace_back(name, n);
    }
  } else if (VFormList* forms = table ? database->GetTableFormList(table) : database->GetProjectFormList()) {
    const sLONG input = forms->GetFirstSelectedValue();
    const sLONG output = forms->GetSecondSelectedValue();
    for (sLONG i = 1; i <= forms->CountForms(); ++i) {
      VFormInfo* info = forms->NewFormInfoByIndex(i);
      if (!info) continue;
      if (info->IsDescriptorFlagClear()) {
        const sLONG key = info->GetFormKey();
        VString name = info->GetName();
        if (marks && table && (key == input || key == output)) {
          const VString mark = key == input && key == output ? Mark(17, "B") : (key == input ? Mark(2, "I") : Mark(1, "O"));
          VString marked = mark;
          marked += VString(" ");
          marked += name;
          name = marked;
        }
        items.emplace_back(name, key);
      }
      info->Release();
    }
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareToString(b.first) < 0; });
  for (const auto& [name, ref] : items) list->AppendItem(name, ref);
}

bool RunPrintFormChooser(VQzDatabase* database, VDBQzTableProxy* table) {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!database || !user || !user->GetLanguageContext() || !dialogs) return false;
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  FillFormList(list.Get(), database, false, table);
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogLong(record, VString("lfield"), list->GetListRef());
  auto names = VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(record->GetLanguageContext(), 1, VString("aForms"), 5));
  {
    VDataSource_array array(names.Get());
    array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
    array.DeleteElements(1, array.GetCount());
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) array.AppendText(list->GetItemAt(i)->GetTextRef());
    array.SetSelectedElement(list->GetItemCount() > 0 ? 1 : 0);
  }
  OpenDialogByName(VString("ChooseFormatPrint"), 1, record);
  bool finished = record->ended, cancelled = true;
  while (!finished) {
    VString hit;
    finished = ModalDialog(record, hit, &cancelled);
  }
  bool chosen = false;
  VDataSource_array array(names.Get());
  if (!cancelled)
    if (const VTreeItem* item = list->GetItemAt(array.GetSelectedElement())) {
      VFormList* forms = table ? database->GetTableFormList(table) : database->GetProjectFormList();
      VString name;
      sLONG key = 0;
      const sLONG index = forms ? forms->FindFormByKey(item->GetRef()) : 0;
      if (index > 0 && forms->GetFormAt(index, &key, &name)) {
        UseOutputFormName(user->GetLanguageContext(), name, table);
        chosen = true;
      }
    }
  CloseDialog(record, false);
  return chosen;
}
