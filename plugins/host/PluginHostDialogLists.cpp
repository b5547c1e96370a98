#include "plugins/host/PluginHostDialogLists.h"

#include <algorithm>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VStructureTree.h"
#include "design/VVirtualStructure.h"
#include "lists/VTree.h"
#include "lists/VTreeDisplays.h"
#include "lists/VTreeWalks.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "plugins/host/IQzPluginDialogService.h"
#include "plugins/host/PluginHostRecords.h"
#include "plugins/host/PluginHostVirtualStructure.h"
#include "plugins/host/PluginParameters.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr int16_t kListBadTable = 4001, kListBadField = 4003;
constexpr int32_t kListVirtualNames = 911, kListVisibleNames = 912;

// The application's view of the structure: its names, order and positions, and only what is
// visible (a structure of no entry hides nothing else). Any other mode is the real structure.
bool ApplicationView(int32_t mode) { return mode == kListVirtualNames || mode == kListVisibleNames; }

// 235: every table (or only the table param1 when positive) with its fields; sorted by name
// unless long3 is set, with the application's names and order when long4 is 911 or 912.
void FillTablesList(IQzPluginDialogService& d, int32_t dialog, const VString& name, QzHostCallBlock& b,
                    VQzDatabase* db) {
  auto list = VRefPtr<VTree>::Adopt(new VTree(db));
  list->MakeLanguageOwned();
  sLONG options = 0;
  if (b.long3 == 0) options |= kStructureTreeSorted;
  if (ApplicationView(b.long4)) options |= kStructureTreeVirtual;
  FillStructureTree(nullptr, 3, options, *list, nullptr, db);
  VDBQzTableProxy* only = b.param1 > 0 && db ? db->GetTableProxy(b.param1) : nullptr;
  if (b.param1 > 0)
    for (sLONG i = list->GetItemCount(); i >= 1; --i)
      if (list->GetItemAt(i)->GetUserData() != only) list->RemoveItemAt(i, true);
  d.SetLong(dialog, name, list->GetListRef());
}

// 238: param1 and param2 the table and field of the selected item (the field 0 for a table's
// item), in the application's positions when long4 is 911 or 912; a subtable's gives -1 as its table.
// Nothing selected gives zeros.
void SelectedTableAndField(VTree* list, VFormContext* form, QzHostCallBlock& b, VQzDatabase* db) {
  const int32_t mode = b.long4;
  b.param1 = b.param2 = 0;
  b.handle = nullptr;
  auto item = VRefPtr<VTreeItem>::Adopt(list ? RetainSelectedTreeItemAt(list, 1, false, form) : nullptr);
  auto* proxy = item ? static_cast<VDBQzTableProxy*>(item->GetUserData()) : nullptr;
  if (!proxy) return;
  int16_t table = proxy->GetTableNumber(), field = int16_t(item->GetLongProperty(VString("X")));
  if (proxy->GetParent()) {
    b.param1 = -1;
    b.param2 = field;
    return;
  }
  if (ApplicationView(mode)) b.error = RealToVirtual(db, GetDatabaseVirtualStructure(db, 0), table, &field);
  b.param1 = table;
  b.param2 = field;
}

// 263: the item of table param1 and field param2 (positions of the application when long4 is
// 911 or 912) is selected and shown.
void SelectTableAndField(VTree* list, VFormContext* form, QzHostCallBlock& b, VQzDatabase* db) {
  int16_t table = b.param1, field = b.param2;
  if (ApplicationView(b.long4))
    if (const int16_t error = VirtualToReal(GetDatabaseVirtualStructure(db, 0), table, &field)) {
      b.error = error;
      return;
    }
  VDBQzTableProxy* proxy = db && table >= 1 ? db->GetTableProxy(table) : nullptr;
  const VDBQzTableProxy::FieldSlot* slot = proxy && field >= 1 ? proxy->GetSlot(field) : nullptr;
  if (!proxy) {
    b.error = kListBadTable;
    return;
  }
  auto item = VRefPtr<VTreeItem>::Adopt(slot && slot->field && list ? FindTreeItemByOwnerAndKey(list, proxy, field, false)
                                                                     : nullptr);
  if (!item) {
    b.error = kListBadField;
    return;
  }
  ExpandAncestors(list, item.Get());
  SelectTreeItem(list, item.Get(), false, false, form);
}

}  // namespace

bool DispatchDialogListSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                                calcblock* calc) {
  if (s != 235 && s != 238 && s != 263 && s != 517 && s != 528 && s != 529) return false;
  QzHostCallBlock& b = *block;
  IQzPluginDialogService* service = GetPluginDialogService();
  if (!service) {
    b.error = -1;
    return true;
  }
  IQzPluginDialogService& d = *service;
  const int32_t dialog = b.long1;
  // The variable's name: the Unicode string, else the zero-terminated Mac string.
  const VString name = PluginCallText(b, unicode, PluginTextField::kString);
  VQzDatabase* db = PluginCallDatabase(calc);
  if (s == 235) {
    FillTablesList(d, dialog, name, b, db);
    return true;
  }
  const sLONG number = d.GetLong(dialog, name);
  auto list = VRefPtr<VTree>::Adopt(number ? RetainTreeFromRef(number, db) : nullptr);
  VFormContext* form = d.GetFormContext(dialog);
  switch (s) {
    case 238: SelectedTableAndField(list.Get(), form, b, db); break;
    case 263: SelectTableAndField(list.Get(), form, b, db); break;
    case 517: b.long2 = list ? CountDisplayedItems(list.Get(), false, form) : 0; break;
    case 528: {
      auto item = VRefPtr<VTreeItem>::Adopt(list ? RetainSelectedTreeItemAt(list.Get(), 1, false, form) : nullptr);
      b.long2 = item ? GetPositionOfItemInDisplay(list.Get(), item.Get(), false, form) : 0;
      break;
    }
    case 529:
      if (list) SelectTreeItemAtPosition(number, b.long2, false, form);
      break;
    default: break;
  }
  return true;
}
