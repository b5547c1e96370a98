#include "design/explorer/VObjectsLists.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "design/VMethodListIterator.h"
#include "design/explorer/ExplorerPreview.h"
#include "design/explorer/ObjectQz.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "ui/VMenuList.h"
#include "lists/VEnumManager.h"
#include "lists/VTreeWalks.h"
#include "platform/storex/CDBQzBase.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VPictureLibrary.h"
#include "resources/VResListeners.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "platform/components/sqls/VSQLServer.h"

using namespace nexa;

namespace {

const VString kX("X");
const VString kXl("Xl");
constexpr sLONG kHiddenPluginID = 14900;  // the program's own, not the developer's
constexpr size_t kFormListedFlag = 221;   // set in a form's descriptor: not listed

std::map<VQzDatabase*, VObjectsLists*>& Stores() {
  static std::map<VQzDatabase*, VObjectsLists*> stores;
  return stores;
}

void SetKeys(VTreeItem* item, sLONG x, sLONG xl) {
  item->SetLongProperty(kX, x);
  item->SetLongProperty(kXl, xl);
}
sLONG KeyOf(const VTreeItem* item) { return item->GetLongProperty(kX); }
VDBQzTableProxy* OwnerOf(const VTreeItem* item) { return static_cast<VDBQzTableProxy*>(item->GetUserData()); }

// A table in the trash is gone for the design lists as much as a deleted one.
bool TableGone(const VDBQzTableProxy* proxy) { return !proxy || !proxy->RetainEngineTable() || proxy->IsTrashed(); }
sLONG TableStamp(const VDBQzTableProxy* proxy) {
  VRefPtr<CDBQzTable> table = proxy ? proxy->RetainEngineTable() : nullptr;
  return table ? table->GetStamp() : 0;
}
VString TableName(const VDBQzTableProxy* proxy) {
  VString name;
  GetTableName(proxy, name);
  return name;
}

// The item's sub-list, made when it has none.
VTree* SubListOf(VTreeItem* item) {
  VTree* list = item->RetainSubList();
  if (list) list->Release();  // the item keeps it
  return list;
}

void Sort(VTree* list) {
  if (list) list->SortItems(true, nullptr, nullptr);
}

// The top-level items of a list, as the walks below remove some of them.
std::vector<VRefPtr<VTreeItem>> TopItems(const VTree* list) {
  std::vector<VRefPtr<VTreeItem>> items;
  for (VTreeItemIterator it(list); VTreeItem* item = it.Next();) items.emplace_back(item);
  return items;
}

VTreeItem* FindItem(const VTree* list, const void* owner, sLONG key) {
  VTreeItem* found = FindTreeItemByOwnerAndKey(list, owner, key, false);
  if (found) found->Release();  // the list keeps it
  return found;
}

// The form list a table's forms are in: a subtable's is that of the table its parents lead to.
VFormList* FormListOfTable(const VDBQzTableProxy* table) {
  for (sLONG guard = 0; table && guard < 64; ++guard) {
    if (VFormList* forms = table->GetFormList()) return forms;
    table = table->GetParent() ? table->GetParent() : GetSubtableParent(table, nullptr);
  }
  return nullptr;
}

// The first character of the input/output mark; empty for a form that is neither.
VString FormMark(const VFormList& forms, sLONG key) {
  const bool input = forms.GetFirstSelectedValue() == key, output = forms.GetSecondSelectedValue() == key;
  if (!input && !output) return VString();
  const VString mark = ExplorerText(kFormMarkStringList, input && output ? 17 : input ? 2 : 1, input && output ? "*" : input ? "I" : "O");
  return mark.GetSubString(1, 1);
}

// Field type codes and the number of their icon, "Images/StructureEditor/Field_N.png".
constexpr std::pair<sLONG, sLONG> kFieldTypeIcons[] = {{0, 1},  {1, 9},  {2, 2},   {3, 12}, {4, 3},  {6, 5},
                                                       {7, 13}, {8, 6},  {9, 7},   {10, 12}, {11, 4}, {24, 1},
                                                       {25, 8}, {30, 11}, {33, 2}, {35, 10}};
constexpr sLONG kSubtableType = 7;

sLONG ConstantIcon(const VValueSingle* value) {
  const ValueKind kind = value ? value->GetValueKind() : VK_EMPTY;
  return kind == VK_REAL ? 151 : kind == VK_STRING ? 150 : 159;
}

// The command's number and syntax, then its description, as one tip (lines end with a return).
VString CommandTip(sLONG command) {
  std::u16string units = CommandPreviewText(command).text.ToU16();
  for (char16_t& c : units)
    if (c == u'\n') c = u'\r';
  return VString(std::u16string_view(units));
}

}  // namespace

// A menu bar or a picture stored anew: the lists of them are built again wherever they were.
void RebuildMenusOnChange(OsType, sLONG, sWORD) {
  for (const auto& [database, store] : Stores()) store->RebuildMenusList();
}
void RebuildPicturesOnChange(OsType, sLONG, sWORD) {
  for (const auto& [database, store] : Stores()) store->RebuildPicturesList();
}

// --- life ---

VObjectsLists* VObjectsLists::Get(VQzDatabase* database, bool create) {
  if (!database) return nullptr;
  auto found = Stores().find(database);
  if (found != Stores().end()) return found->second;
  if (!create) return nullptr;
  auto* store = new VObjectsLists(database);
  Stores()[database] = store;
  return store;
}

void VObjectsLists::Forget(VQzDatabase* database) {
  auto found = Stores().find(database);
  if (found == Stores().end()) return;
  VObjectsLists* store = found->second;
  Stores().erase(found);
  delete store;
}

VObjectsLists::VObjectsLists(VQzDatabase* database) : fDatabase(database) {
  // Items are made in the dialog database, where their icons are.
  VQzDatabase* context = GetDialogDatabase() ? GetDialogDatabase() : database;
  for (sLONG kind = 1; kind <= kObjectsListRESTMethods; ++kind) {
    ObjectsListHolder& holder = fHolders[kind];
    holder.kind = kind;
    holder.list = VRefPtr<VTree>::Adopt(new VTree(context));
  }
  for (ObjectsListHolder* holder : {&fConstants, &fCommandsByTheme, &fCommands, &fPlugins})
    holder->list = VRefPtr<VTree>::Adopt(new VTree(context));
  VQzPictureManager* pictures = GetDialogDatabase() ? GetDialogDatabase()->GetPictureLibrary() : nullptr;
  for (const auto& [type, number] : kFieldTypeIcons) {
    const std::string reference = "file:Images/StructureEditor/Field_" + std::to_string(number) + ".png";
    std::unique_ptr<VQzPictureProxy> proxy(pictures ? NewPictureProxyFromReference(pictures, VString(reference.c_str())) : nullptr);
    if (!proxy) continue;
    proxy->Update();
    if (!proxy->GetPicture().IsEmpty()) fFieldTypeIcons[type] = proxy->GetPicture();
  }
}

VObjectsLists::~VObjectsLists() {
  fFieldTypeIcons.clear();
  fFieldSubLists.clear();
  for (ObjectsListHolder* holder : {&fPlugins, &fCommands, &fCommandsByTheme, &fConstants})
    holder->list->RemoveAllItems(true, false, false, false, 1);
  for (auto it = fHolders.rbegin(); it != fHolders.rend(); ++it) it->second.list->RemoveAllItems(true, false, false, false, 1);
}

ObjectsListHolder& VObjectsLists::Holder(sLONG kind) {
  auto found = fHolders.find(kind);
  return found == fHolders.end() ? fConstants : found->second;
}

const ObjectsListHolder& VObjectsLists::GetHolder(sLONG kind) const {
  auto found = fHolders.find(kind);
  return found == fHolders.end() ? fConstants : found->second;
}

VTree* VObjectsLists::Use(ObjectsListHolder& holder) {
  if (holder.useCount == 0) Build(holder);
  ++holder.useCount;
  return holder.list.Get();
}

void VObjectsLists::Build(ObjectsListHolder& holder) {
  holder.lastReference = 0;
  if (&holder == &fConstants) return BuildConstantsList();
  if (&holder == &fCommandsByTheme) return BuildCommandsByThemeList();
  if (&holder == &fCommands) return BuildCommandsList();
  if (&holder == &fPlugins) return BuildPluginsList();
  switch (holder.kind) {
    case kObjectsListTables: SyncTablesList(nullptr); break;
    case kObjectsListTablesAndFields: SyncTablesAndFieldsList(nullptr); break;
    case kObjectsListTableForms:
    case kObjectsListTableFormMethods: SyncTableFormsList(holder.kind, nullptr, true); break;
    case kObjectsListProjectForms: SyncProjectFormsList(); break;
    case kObjectsListProjectMethods: SyncProjectMethodsList(0); break;
    case kObjectsListRESTMethods: SyncRESTMethodsList(); break;
    case kObjectsListChoiceLists: BuildChoiceListsList(); break;
    case kObjectsListComponentMethods: BuildComponentMethodsList(); break;
    case kObjectsListPictures:
      if (holder.useCount == 0) AddResourceListener(MakeOsType('P', 'I', 'C', '#'), RebuildPicturesOnChange);
      BuildPicturesList();
      break;
    case kObjectsListMenus:
      if (holder.useCount == 0)
        for (OsType type : {MakeOsType('N', 'A', 'M', '#'), kResType_MenuBar}) AddResourceListener(type, RebuildMenusOnChange);
      BuildMenusList();
      break;
    case kObjectsListSQLNames1:
    case kObjectsListSQLNames2: BuildSQLNameList(holder.kind); break;
    default: break;  // filled elsewhere
  }
  // What a first build saw of the structure is what the next refresh compares with.
  if (fStructureStamp == 0) fStructureStamp = CurrentStructureStamp();
}

VTree* VObjectsLists::GetTablesList() { return Use(Holder(kObjectsListTables)); }
VTree* VObjectsLists::GetTablesAndFieldsList() { return Use(Holder(kObjectsListTablesAndFields)); }
VTree* VObjectsLists::GetTableFormsList() { return Use(Holder(kObjectsListTableForms)); }
VTree* VObjectsLists::GetTableFormMethodsList() { return Use(Holder(kObjectsListTableFormMethods)); }
VTree* VObjectsLists::GetProjectFormsList() { return Use(Holder(kObjectsListProjectForms)); }
VTree* VObjectsLists::GetProjectMethodsList() { return Use(Holder(kObjectsListProjectMethods)); }
VTree* VObjectsLists::GetComponentMethodsList() { return Use(Holder(kObjectsListComponentMethods)); }
VTree* VObjectsLists::GetRESTMethodsList() { return Use(Holder(kObjectsListRESTMethods)); }
VTree* VObjectsLists::GetChoiceListsList() { return Use(Holder(kObjectsListChoiceLists)); }
VTree* VObjectsLists::GetMenusList() { return Use(Holder(kObjectsListMenus)); }
VTree* VObjectsLists::GetPicturesList() { return Use(Holder(kObjectsListPictures)); }
VTree* VObjectsLists::GetMacrosList() { return Use(Holder(kObjectsListMacros)); }
VTree* VObjectsLists::GetFoldersList() { return Use(Holder(kObjectsListFolders)); }
VTree* VObjectsLists::GetSQLNameList1() { return Use(Holder(kObjectsListSQLNames1)); }
VTree* VObjectsLists::GetSQLNameList2() { return Use(Holder(kObjectsListSQLNames2)); }
VTree* VObjectsLists::GetConstantsList() { return Use(fConstants); }
VTree* VObjectsLists::GetCommandsByThemeList() { return Use(fCommandsByTheme); }
VTree* VObjectsLists::GetCommandsList() { return Use(fCommands); }
VTree* VObjectsLists::GetPluginsList() { return Use(fPlugins); }

VTreeItem* VObjectsLists::AddItem(VTree* list, ObjectsListHolder& counter, const VString& text, sLONG icon, void* owner,
                                  bool enterable) {
  VTreeItem* item = list->AddNewItem(text, ++counter.lastReference, icon, owner, 0);
  item->SetEnterable(enterable);
  return item;
}

// --- lookups ---

VTree* VObjectsLists::GetFieldsListOfTable(sWORD table) {
  // The size is tested first: before the list was built nothing is known of any table.
  if (table < 1 || table > sLONG(fFieldSubLists.size())) return nullptr;
  GetTablesAndFieldsList();
  return fFieldSubLists[table - 1].Get();
}

VTree* VObjectsLists::GetPluginThemesList(sWORD plugin) {
  VTree* list = GetPluginsList();
  for (VTreeItemReverseIterator it(list); VTreeItem* item = it.Next();)
    if (KeyOf(item) == plugin) return item->GetSubList();
  return nullptr;
}

sWORD VObjectsLists::FindPluginNumber(const VString& name) const {
  for (VTreeItemReverseIterator it(fPlugins.list.Get()); VTreeItem* item = it.Next();)
    if (item->GetTextRef().EqualToStringRaw(name)) return sWORD(KeyOf(item));
  return 0;
}

VPicture* VObjectsLists::NewFieldTypeIcon(sLONG fieldType) const {
  auto found = fFieldTypeIcons.find(fieldType);
  return found == fFieldTypeIcons.end() ? nullptr : new VPicture(found->second);
}

// --- rebuilding ---

void VObjectsLists::RebuildList(ObjectsListHolder& holder) {
  if (holder.useCount == 0) return;
  holder.list->RemoveAllItems(true, false, false, false, 1);
  if (holder.kind != kObjectsListProjectForms) holder.lastReference = 0;
  switch (holder.kind) {
    case kObjectsListNoRebuild:
    case kObjectsListMacros:
    case kObjectsListFolders: break;
    default: Build(holder); break;
  }
  ++holder.generation;
}

// --- the structure ---

sLONG VObjectsLists::CurrentStructureStamp() const {
  // The engine's structure stamp does not move when a table or field is only renamed: each
  // table's own stamp counts too.
  const CDBQzBase* engine = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  uLONG stamp = engine ? uLONG(engine->GetStructureStamp()) : 0;
  for (sLONG t = fDatabase ? GetDatabaseFirstTableNumber(fDatabase) : 0; t > 0; t = GetNextTableNumber(fDatabase, t))
    stamp = stamp * 31 + uLONG(t) * 7919 + uLONG(TableStamp(GetDatabaseTableProxy(fDatabase, t)));
  return sLONG(stamp | 1);  // never the 0 of lists that saw nothing
}

bool VObjectsLists::RefreshStructureLists(VDBQzTableProxy* table) {
  if (CurrentStructureStamp() == fStructureStamp) return false;
  SyncStructureLists(table, false);
  return true;
}

void VObjectsLists::SyncStructureLists(VDBQzTableProxy* table, bool forced) {
  if (Holder(kObjectsListTablesAndFields).useCount) SyncTablesAndFieldsList(table, forced);
  for (sLONG kind : {kObjectsListTableForms, kObjectsListTableFormMethods})
    if (Holder(kind).useCount) SyncTableFormsList(kind, table, forced);
  if (Holder(kObjectsListTables).useCount) SyncTablesList(table, forced);
  if (Holder(kObjectsListRESTMethods).useCount) SyncRESTMethodsList();
  fStructureStamp = CurrentStructureStamp();
}

void VObjectsLists::SyncProjectLists() {
  if (Holder(kObjectsListProjectForms).useCount) SyncProjectFormsList();
  if (Holder(kObjectsListProjectMethods).useCount) SyncProjectMethodsList(0);
  if (Holder(kObjectsListRESTMethods).useCount) SyncRESTMethodsList();
}

void VObjectsLists::SyncTableItems(sLONG kind, VDBQzTableProxy* table, bool forced, sLONG icon, bool enterable,
                                   const std::function<void(VTreeItem*, VDBQzTableProxy*, bool)>& fill,
                                   const std::function<void(VTreeItem*, sLONG)>& added) {
  ObjectsListHolder& holder = Holder(kind);
  VTree* list = holder.list.Get();
  if (!fDatabase) return;
  if (VTreeItem* item = table ? FindItem(list, table, 0) : nullptr; item && !TableGone(table)) {
    fill(item, table, forced);
  } else {
    std::set<sLONG> seen;
    for (const VRefPtr<VTreeItem>& old : TopItems(list)) {
      VDBQzTableProxy* owner = OwnerOf(old.Get());
      if (!owner) continue;
      const sLONG number = owner->GetTableNumber();
      VDBQzTableProxy* current = GetDatabaseTableProxy(fDatabase, number);
      if (TableGone(current)) {
        list->RemoveItem(old.Get(), true);
        continue;
      }
      // The table was made again under its number: the item stands for the new one.
      const bool replaced = current != owner;
      if (replaced) old->SetUserData(current);
      fill(old.Get(), current, forced || replaced);
      seen.insert(number);
    }
    for (sLONG t = GetDatabaseFirstTableNumber(fDatabase); t > 0; t = GetNextTableNumber(fDatabase, t)) {
      VDBQzTableProxy* proxy = GetDatabaseTableProxy(fDatabase, t);
      if (seen.count(t) || TableGone(proxy)) continue;
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kind), VString(), icon, proxy, enterable));
      SetKeys(item.Get(), 0, 0);
      fill(item.Get(), proxy, true);
      if (added) added(item.Get(), t);
    }
  }
  Sort(list);
  ++holder.generation;
}

void VObjectsLists::SyncTablesList(VDBQzTableProxy* table, bool forced) {
  SyncTableItems(kObjectsListTables, table, forced, kObjectsTableIcon, false,
                 [](VTreeItem* item, VDBQzTableProxy* proxy, bool force) {
                   if (!force && TableStamp(proxy) == item->GetStamp()) return;
                   if (!TableName(proxy).EqualToStringRaw(item->GetTextRef())) item->SetText(TableName(proxy));
                   item->SetStamp(TableStamp(proxy));
                 });
}

bool VObjectsLists::UpdateTableFieldsItem(VTree* list, VTreeItem* item, sLONG stamp, bool forced) {
  VDBQzTableProxy* owner = item ? OwnerOf(item) : nullptr;
  if (!owner || (stamp == item->GetStamp() && !forced)) return false;
  if (!TableName(owner).EqualToStringRaw(item->GetTextRef())) item->SetText(TableName(owner));
  item->SetStamp(stamp);
  SyncFieldItems(SubListOf(item), owner);
  // A subtable's fields show under its parent's field too.
  if (VDBQzTableProxy* parent = list ? GetSubtableParent(owner, nullptr) : nullptr; parent && !TableGone(parent))
    UpdateTableFieldsItem(nullptr, FindItem(list, parent, 0), TableStamp(parent), true);
  return true;
}

void VObjectsLists::SyncTablesAndFieldsList(VDBQzTableProxy* table, bool forced) {
  VTree* list = Holder(kObjectsListTablesAndFields).list.Get();
  SyncTableItems(
      kObjectsListTablesAndFields, table, forced, kObjectsTableIcon, true,
      [this, list](VTreeItem* item, VDBQzTableProxy* proxy, bool force) { UpdateTableFieldsItem(list, item, TableStamp(proxy), force); },
      [this](VTreeItem* item, sLONG number) {
        item->SetCollapsed(true);
        if (sLONG(fFieldSubLists.size()) < number) fFieldSubLists.resize(number);
        fFieldSubLists[number - 1] = VRefPtr<VTree>(SubListOf(item));
      });
}

void VObjectsLists::SyncFieldItems(VTree* list, VDBQzTableProxy* table) {
  if (!list || !table) return;
  const sLONG slots = table->CountSlots();
  std::vector<bool> seen(size_t(slots) + 1, false);
  for (const VRefPtr<VTreeItem>& item : TopItems(list)) {
    if (!item->GetUserData()) continue;  // not ours
    sLONG field = KeyOf(item.Get());
    if (field == 0) field = table->FindSlotOfSubtable(OwnerOf(item.Get()));
    if (field >= 1 && field <= slots && FieldExists(table, field) && !seen[field]) {
      UpdateFieldItem(item.Get(), table, field);
      seen[field] = true;
    } else {
      list->RemoveItem(item.Get(), true);
    }
  }
  for (sLONG field = 1; field <= slots; ++field) {
    if (seen[field] || !FieldExists(table, field)) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListTablesAndFields), VString(), 0, table, true));
    SetKeys(item.Get(), field, 0);
    UpdateFieldItem(item.Get(), table, field);
  }
  Sort(list);
}

void VObjectsLists::UpdateFieldItem(VTreeItem* item, VDBQzTableProxy* table, sLONG field) {
  if (!item || !table) return;
  VString name;
  GetFieldName(table, field, name);
  if (!name.EqualToStringRaw(item->GetTextRef())) item->SetText(name);
  const sLONG type = GetFieldValueType(table, field, nullptr, 0);
  if (IsSubtableField(table, field)) {
    VDBQzTableProxy* subtable = GetSubtableProxyOfField(table, field);
    item->SetUserData(subtable);
    SyncFieldItems(SubListOf(item), subtable);
    SetKeys(item, 0, 0);
    item->SetStyle(0);
  } else {
    if (VTree* sub = item->GetSubList()) sub->RemoveAllItems(true, false, false, false, 1);
    item->SetUserData(table);
    SetKeys(item, field, 0);
    // Indexed fields stand out.
    item->SetStyle(IsFieldIndexed(table, field) ? 1 : 0);
  }
  std::unique_ptr<VPicture> icon(NewFieldTypeIcon(IsSubtableField(table, field) ? kSubtableType : type));
  item->SetIconPicture(icon.get());
}

void VObjectsLists::FillTableFields(VDBQzTableProxy* table, VTree* list) {
  if (!list) return;
  list->RemoveAllItems(true, false, false, false, 1);
  for (sLONG field = 1; table && field <= table->CountSlots(); ++field) {
    if (!FieldExists(table, field)) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListTablesAndFields), VString(), 0, table, true));
    UpdateFieldItem(item.Get(), table, field);
    if (VDBQzTableProxy* subtable = IsSubtableField(table, field) ? GetSubtableProxyOfField(table, field) : nullptr)
      FillTableFields(subtable, SubListOf(item.Get()));
  }
}

// --- forms ---

bool VObjectsLists::UpdateTableFormsItem(sLONG kind, VTree* list, VTreeItem* item, sLONG stamp, bool forced) {
  VDBQzTableProxy* owner = item ? OwnerOf(item) : nullptr;
  if (!owner || (stamp == item->GetStamp() && !forced)) return false;
  if (!TableName(owner).EqualToStringRaw(item->GetTextRef())) item->SetText(TableName(owner));
  item->SetStamp(stamp);
  SyncTableFormsItems(SubListOf(item), owner);
  if (VDBQzTableProxy* parent = list ? GetSubtableParent(owner, nullptr) : nullptr; parent && !TableGone(parent))
    UpdateTableFormsItem(kind, nullptr, FindItem(list, parent, 0), TableStamp(parent), true);
  return true;
}

void VObjectsLists::SyncTableFormsList(sLONG kind, VDBQzTableProxy* table, bool forced) {
  VTree* list = Holder(kind).list.Get();
  SyncTableItems(kind, table, forced, kind == kObjectsListTableFormMethods ? kObjectsTableFormMethodsIcon : kObjectsTableIcon, false,
                 [this, kind, list](VTreeItem* item, VDBQzTableProxy* proxy, bool force) {
                   UpdateTableFormsItem(kind, list, item, TableStamp(proxy), force);
                 });
}

void VObjectsLists::SyncTableFormsItems(VTree* list, VDBQzTableProxy* table) {
  if (!list || !table) return;
  SyncFormItems(list, table, FormListOfTable(table));
  std::set<sLONG> subtables, seen;
  for (sLONG field = 1; field <= table->CountSlots(); ++field)
    if (FieldExists(table, field) && IsSubtableField(table, field)) subtables.insert(field);
  auto fill = [&](VTreeItem* item, sLONG field) {
    VString name;
    GetFieldName(table, field, name);
    if (!name.EqualToStringRaw(item->GetTextRef())) item->SetText(name);
    VDBQzTableProxy* subtable = GetSubtableProxyOfField(table, field);
    item->SetUserData(subtable);
    SyncFormItems(SubListOf(item), subtable, subtable ? FormListOfTable(subtable) : fDatabase->GetProjectFormList());
  };
  for (const VRefPtr<VTreeItem>& item : TopItems(list)) {
    if (item->GetIconRef() != kObjectsSubtableIcon) continue;
    const sLONG field = -KeyOf(item.Get());
    if (subtables.count(field) && !seen.count(field)) {
      fill(item.Get(), field);
      seen.insert(field);
    } else {
      list->RemoveItem(item.Get(), true);
    }
  }
  for (sLONG field : subtables) {
    if (seen.count(field)) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListTableForms), VString(), kObjectsSubtableIcon, nullptr, false));
    SetKeys(item.Get(), -field, 0);
    fill(item.Get(), field);
  }
  Sort(list);
}

void VObjectsLists::SyncFormItems(VTree* list, VDBQzTableProxy* owner, const VFormList* forms) {
  if (!list || !forms) return;
  std::set<sLONG> keys, seen;
  for (sLONG i = 1; i <= forms->CountForms(); ++i) {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(i));
    // A form in the trash bears its name in parentheses, which is what hides it.
    if (info && info->GetDescriptor()[kFormListedFlag] == 0 && !IsTrashedName(info->GetName()))
      keys.insert(info->GetFormKey());
  }
  for (const VRefPtr<VTreeItem>& item : TopItems(list)) {
    if (item->GetIconRef() == kObjectsSubtableIcon) continue;
    const sLONG key = KeyOf(item.Get());
    if (keys.count(key) && !seen.count(key)) {
      UpdateFormItem(item.Get(), key, forms);
      seen.insert(key);
    } else {
      list->RemoveItem(item.Get(), true);
    }
  }
  for (sLONG key : keys) {
    if (seen.count(key)) continue;
    // Forms of every list are numbered from the table forms' counter.
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListTableForms), VString(), kObjectsFormIcon, owner, true));
    SetKeys(item.Get(), key, 0);
    UpdateFormItem(item.Get(), key, forms);
  }
  Sort(list);
}

void VObjectsLists::UpdateFormItem(VTreeItem* item, sLONG key, const VFormList* forms) {
  const sLONG index = item && forms ? forms->FindFormByKey(key) : 0;
  if (!index) return;
  VString name;
  forms->GetFormAt(index, nullptr, &name);
  if (!name.EqualToStringRaw(item->GetTextRef())) item->SetText(name);
  item->SetAdditionalText(FormMark(*forms, key));
}

void VObjectsLists::SyncProjectFormsList() {
  ObjectsListHolder& holder = Holder(kObjectsListProjectForms);
  if (!fDatabase || !fDatabase->GetProjectFormList()) return;
  SyncFormItems(holder.list.Get(), nullptr, fDatabase->GetProjectFormList());
  ++holder.generation;
}

void VObjectsLists::RefreshFormInLists(VDBQzTableProxy* table, sLONG key) {
  if (table) {
    for (sLONG kind : {kObjectsListTableForms, kObjectsListTableFormMethods}) {
      ObjectsListHolder& holder = Holder(kind);
      if (!holder.useCount) continue;
      if (VTreeItem* item = FindItem(holder.list.Get(), table, 0))
        UpdateTableFormsItem(kind, holder.list.Get(), item, TableStamp(table), true);
      else
        SyncTableFormsList(kind, nullptr, false);
      Sort(holder.list.Get());
      ++holder.generation;
    }
    return;
  }
  (void)key;  // a project form's list is small: it is followed whole
  if (Holder(kObjectsListProjectForms).useCount) SyncProjectFormsList();
  // The table-form methods list shows project forms too.
  for (sLONG kind : {kObjectsListTableForms, kObjectsListTableFormMethods})
    if (Holder(kind).useCount) ++Holder(kind).generation;
}

// --- methods ---

void VObjectsLists::UpdateMethodItem(VTreeItem* item, sLONG id) {
  VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr;
  auto info = VRefPtr<VMethodInfo>::Adopt(item && methods ? methods->RetainMethodInfoById(id, fDatabase) : nullptr);
  if (!info) return;
  VString name;
  info->GetName(name);
  if (!name.EqualToStringRaw(item->GetTextRef())) item->SetText(name);
  if (item->GetIconRef() != info->GetIconId()) item->SetIconRef(info->GetIconId(), true);
}

void VObjectsLists::SyncProjectMethodsList(sLONG id) {
  ObjectsListHolder& holder = Holder(kObjectsListProjectMethods);
  VTree* list = holder.list.Get();
  VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr;
  if (!methods) return;
  if (VTreeItem* item = id ? FindItem(list, nullptr, id) : nullptr) {
    // A method still usable only changes its item; one gone to the trash goes with the full pass.
    auto info = VRefPtr<VMethodInfo>::Adopt(methods->RetainMethodInfoById(id, fDatabase));
    if (info && info->IsUsable(true)) {
      UpdateMethodItem(item, id);
      Sort(list);
      ++holder.generation;
      return;
    }
  }
  std::set<sLONG> ids, seen;
  for (VMethodListIterator it(fDatabase, false); it.GetCurrent(); it.Next())
    if (it.GetCurrent()->IsUsable(true)) ids.insert(it.GetCurrent()->GetIdentifier());
  for (const VRefPtr<VTreeItem>& item : TopItems(list)) {
    const sLONG key = KeyOf(item.Get());
    if (ids.count(key) && !seen.count(key)) {
      UpdateMethodItem(item.Get(), key);
      seen.insert(key);
    } else {
      list->RemoveItem(item.Get(), true);
    }
  }
  for (sLONG key : ids) {
    if (seen.count(key)) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListProjectMethods), VString(), 0, nullptr, true));
    SetKeys(item.Get(), key, 0);
    UpdateMethodItem(item.Get(), key);
  }
  Sort(list);
  ++holder.generation;
}

void VObjectsLists::SyncRESTMethodsList() {
  ObjectsListHolder& holder = Holder(kObjectsListRESTMethods);
  VTree* list = holder.list.Get();
  VMethodList* methods = fDatabase ? fDatabase->GetMethodList() : nullptr;
  if (!methods) return;
  list->RemoveAllItems(true, false, false, false, 1);
  for (sLONG t = GetDatabaseFirstTableNumber(fDatabase); t > 0; t = GetNextTableNumber(fDatabase, t)) {
    VDBQzTableProxy* proxy = GetDatabaseTableProxy(fDatabase, t);
    if (TableGone(proxy) || !IsTableListable(proxy)) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(list->AddNewItem(TableName(proxy), 0, kObjectsTableIcon, proxy, 0));
    item->SetEnterable(false);
    SetKeys(item.Get(), 1, 0);
    std::vector<sLONG> ids;
    methods->CollectRestMethods(t, ids);
    if (ids.empty()) continue;
    VTree* sub = SubListOf(item.Get());
    for (sLONG id : ids) {
      VRefPtr<VTreeItem> method = VRefPtr<VTreeItem>::Adopt(sub->AddNewItem(VString(), 0, 0, nullptr, 0));
      method->SetEnterable(false);
      SetKeys(method.Get(), id, 0);
      UpdateMethodItem(method.Get(), id);
    }
  }
  Sort(list);
}

void VObjectsLists::RefreshProjectMethodInLists(sLONG id) {
  if (Holder(kObjectsListProjectMethods).useCount) SyncProjectMethodsList(id);
  if (Holder(kObjectsListRESTMethods).useCount) SyncRESTMethodsList();
}

// --- the lists rebuilt whole ---

void VObjectsLists::BuildChoiceListsList() {
  VTree* list = Holder(kObjectsListChoiceLists).list.Get();
  VEnumIterator lists(fDatabase);
  while (VEnumInfo* info = lists.Next()) {
    VString name;
    info->GetName(name);
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, Holder(kObjectsListChoiceLists), name, kObjectsChoiceListIcon, nullptr, true));
    SetKeys(item.Get(), info->GetID(), 0);
  }
  Sort(list);
}

void VObjectsLists::BuildComponentMethodsList() {
  VTree* list = Holder(kObjectsListComponentMethods).list.Get();
  // Component items and their methods are marked as neither the host's nor a table's.
  void* const componentOwner = reinterpret_cast<void*>(intptr_t(-3));
  for (sLONG i = 1; fDatabase && i <= fDatabase->CountSubDatabases(); ++i) {
    VQzDatabase* component = fDatabase->GetSubDatabase(i);
    VMethodList* methods = component ? component->GetMethodList() : nullptr;
    if (!methods) continue;
    VString name;
    component->GetName(name, true);
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(
        AddItem(list, Holder(kObjectsListComponentMethods), name, kObjectsComponentIcon, componentOwner, false));
    SetKeys(item.Get(), 0, i);
    VTree* sub = SubListOf(item.Get());
    for (VMethodListIterator it(component, false); VMethodInfo* info = it.GetCurrent(); it.Next()) {
      if (!methods->IsShared(info->GetIdentifier()) || !info->IsUsable(true)) continue;
      VString method;
      info->GetName(method);
      VRefPtr<VTreeItem> entry = VRefPtr<VTreeItem>::Adopt(
          AddItem(sub, Holder(kObjectsListComponentMethods), method, info->GetIconId(), componentOwner, false));
      SetKeys(entry.Get(), info->GetIdentifier(), i);
    }
  }
}

void VObjectsLists::BuildPicturesList() {
  VTree* list = Holder(kObjectsListPictures).list.Get();
  VQzPictureManager* manager = fDatabase ? fDatabase->GetPictureLibrary() : nullptr;
  VPictureLibrary* library = manager ? manager->GetPictureLibrary() : nullptr;
  if (!library) return;
  sLONG position = 0;
  for (const auto& [number, name] : library->GetPictures()) {
    // The item stands for the picture's number; its key is its place in the library.
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(
        AddItem(list, Holder(kObjectsListPictures), name, kObjectsPictureIcon, reinterpret_cast<void*>(intptr_t(number)), true));
    item->SetAdditionalText(VString(std::to_string(number).c_str()));
    SetKeys(item.Get(), position++, 0);
  }
  Sort(list);
}

void VObjectsLists::BuildMenusList() {
  VTree* list = Holder(kObjectsListMenus).list.Get();
  VMenuList* menus = fDatabase ? fDatabase->GetMenuList() : nullptr;
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  for (sLONG i = 1; menus && i <= menus->CountMenus(); ++i) {
    // A bar is named by its stored resource.
    VString name;
    if (container) container->GetResourceName(kResType_MenuBar, menus->FindEntry(menus->GetMenuRefAt(i)), name);
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(
        AddItem(list, Holder(kObjectsListMenus), name, kObjectsMenuBarIcon, reinterpret_cast<void*>(intptr_t(i)), true));
    SetKeys(item.Get(), i, 0);
  }
  Sort(list);
}

void VObjectsLists::BuildConstantsList() {
  VTree* list = fConstants.list.Get();
  VQzConstantsManager* constants = VQzConstantsManager::Get();
  std::vector<VString> themes;
  constants->CollectGroupNames(themes);
  for (const VString& theme : themes) {
    std::vector<const VQzConstant*> members;
    if (!constants->GetGroupConstantsByName(theme, members) || members.empty()) continue;
    VRefPtr<VTreeItem> themeItem = VRefPtr<VTreeItem>::Adopt(
        AddItem(list, fConstants, theme, kObjectsConstantThemeIcon, nullptr, false));
    themeItem->SetCollapsed(true);
    VTree* sub = SubListOf(themeItem.Get());
    for (const VQzConstant* constant : members) {
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(
          AddItem(sub, fConstants, constant->fName, ConstantIcon(constant->fValue.get()), const_cast<VQzConstant*>(constant), false));
      item->SetLongProperty(kX, constant->fIdentifier);
      VString tip(constant->fName);
      tip += VString(" = ");
      if (constant->fValue) tip += ConstantValueText(*constant->fValue);
      item->SetTip(tip);
    }
  }
  Sort(list);
}

void VObjectsLists::BuildCommandsByThemeList() {
  VTree* list = fCommandsByTheme.list.Get();
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  // The catalog's theme order, not the names'.
  for (sLONG theme = 1; theme <= language.CountThemes(); ++theme) {
    VString name;
    language.GetSortedThemeName(theme, name);
    std::vector<sLONG> commands;
    language.GetThemeCommands(theme, commands);
    VRefPtr<VTreeItem> themeItem = VRefPtr<VTreeItem>::Adopt(
        AddItem(list, fCommandsByTheme, name, kObjectsCommandThemeIcon, nullptr, false));
    themeItem->SetLongProperty(kXl, 0);
    themeItem->SetCollapsed(true);
    VTree* sub = SubListOf(themeItem.Get());
    for (const sLONG command : commands) {
      VString commandName;
      language.GetCommandName(command, commandName);
      VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(
          AddItem(sub, fCommandsByTheme, commandName, kObjectsCommandIcon, nullptr, false));
      item->SetUserValue(theme);
      SetKeys(item.Get(), command, 0);
      item->SetTip(CommandTip(command));
    }
  }
}

void VObjectsLists::BuildCommandsList() {
  VTree* list = fCommands.list.Get();
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  std::set<sLONG> commands;
  for (sLONG theme = 1; theme <= language.CountThemes(); ++theme) {
    std::vector<sLONG> members;
    language.GetThemeCommands(theme, members);
    commands.insert(members.begin(), members.end());
  }
  for (const sLONG command : commands) {
    VString name;
    language.GetCommandName(command, name);
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, fCommands, name, kObjectsCommandIcon, nullptr, false));
    SetKeys(item.Get(), command, 0);
    item->SetTip(CommandTip(command));
  }
  Sort(list);
}

void VObjectsLists::BuildPluginsList() {
  VTree* list = fPlugins.list.Get();
  VQzPluginList* plugins = GetHostPluginList();
  for (sLONG i = 1; plugins && i <= plugins->CountPlugins(); ++i) {
    const VQzPlugin* plugin = plugins->GetPlugin(i);
    if (!plugin || plugin->fID == kHiddenPluginID) continue;
    VRefPtr<VTreeItem> item = VRefPtr<VTreeItem>::Adopt(AddItem(list, fPlugins, plugin->fName, kObjectsPluginIcon, nullptr, false));
    SetKeys(item.Get(), i, 0);
    item->SetCollapsed(true);
    VTree* themes = SubListOf(item.Get());
    for (sLONG b = 1; b <= sLONG(plugin->fThemeLists.size()); ++b) {
      VRefPtr<VTreeItem> theme = VRefPtr<VTreeItem>::Adopt(
          AddItem(themes, fPlugins, plugin->GetThemeName(b), kObjectsPluginThemeIcon, nullptr, false));
      SetKeys(theme.Get(), b, 0);
      // Its commands, named as the host's command table has them, keyed by their place in it.
      const std::vector<sWORD>& members = plugin->fThemeLists[size_t(b - 1)];
      VTree* commands = members.empty() ? nullptr : SubListOf(theme.Get());
      for (size_t c = 0; c < members.size(); ++c) {
        VString name;
        sLONG owner = 0, number = 0;
        if (!VQzPluginHost::Get().GetCommand(members[c], name, owner, number)) continue;
        VRefPtr<VTreeItem> command =
            VRefPtr<VTreeItem>::Adopt(AddItem(commands, fPlugins, name, kObjectsPluginCommandIcon, nullptr, false));
        SetKeys(command.Get(), sLONG(c + 1), 0);
      }
    }
    Sort(themes);
  }
  Sort(list);
}

void VObjectsLists::BuildSQLNameList(sLONG kind) {
  VRefPtr<VSQLServer> component = VSQLServer::RetainComponent();
  if (!component) return;
  std::vector<VString> names;
  component->GetNameList(kind == kObjectsListSQLNames1 ? 1 : 2, names);
  ObjectsListHolder& holder = Holder(kind);
  for (const VString& name : names)
    VRefPtr<VTreeItem>::Adopt(AddItem(holder.list.Get(), holder, name, kObjectsSQLNameIcon, nullptr, false));
  Sort(holder.list.Get());
}
