#include "design/explorer/ObjectQz.h"

#include <initializer_list>

#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDatabaseHooks.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "design/explorer/GroupMgr.h"
#include "forms/records/VFormList.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

const char* KindLabelFallback(sLONG kind) {
  switch (kind) {
    case kExplorerTable: return "Table(s)";
    case kExplorerMethod: return "Method(s)";
    case kExplorerGroup: return "Group(s)";
    case kExplorerForm: return "Form(s)";
    case kExplorerSubForm: return "Subtable form(s)";
    default: return "";
  }
}

VString StripParentheses(const VString& name) {
  const sLONG length = name.GetLength();
  return length >= 2 ? name.GetSubString(2, length - 2) : VString();
}

VString Cat(std::initializer_list<VString> parts) {
  VString out;
  for (const VString& part : parts) out += part;
  return out;
}

// A trashed name is no name the engine would take from a developer: its checks are set aside for it.
VError RenameIntoTrash(VQzDatabase* database, VDBQzTableProxy* table, const VString& name, CDBQzBaseContext* context) {
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  const bool checked = engine ? engine->SetNameChecking(false) : true;
  const VError error = SetTableName(table, name, database, context);
  if (engine) engine->SetNameChecking(checked);
  return error;
}

VFormList* FormListOf(VQzDatabase* database, VDBQzTableProxy* table) {
  if (table) return table->GetFormList();
  return database ? database->GetProjectFormList() : nullptr;
}

}  // namespace

VString ExplorerText(sLONG list, sLONG index, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, list, index)) text = VString(fallback);
  return text;
}

void ShowExplorerAlert(sLONG item) {
  if (GetDatabaseHooks().showIndexedAlert)
    GetDatabaseHooks().showIndexedAlert(nullptr, kExplorerAlertList, item);
  else
    ShowIndexedAlert(QzWindowRef(0), kExplorerAlertList, item);
}

VString FormatTrashedName(const VString& name, sLONG n) {
  VString out("(");
  out += name;
  if (n > 0) {
    out += VString("_");
    out.AppendLong(n);
  }
  out += VString(")");
  return out;
}

bool IsTrashedName(const VString& name) {
  const std::string text = name.ToUTF8();
  return text.size() >= 2 && text.front() == '(' && text.back() == ')';
}

VString SingularForm(const VString& text) {
  std::string in = text.ToUTF8(), out;
  bool inside = false;
  for (char c : in) {
    if (!inside && c == '(') {
      inside = true;
    } else if (inside && c == ')') {
      inside = false;
    } else if (!inside) {
      out += c;
    }
  }
  return VString(out.c_str());
}

VString PluralForm(const VString& text) { return RemoveParentheses(text); }

VString RemoveParentheses(const VString& text) {
  std::string out;
  for (char c : text.ToUTF8())
    if (c != '(' && c != ')') out += c;
  return VString(out.c_str());
}

VString ReplaceCarets(const VString& text, const VString& first, const VString& second) {
  std::string out = text.ToUTF8();
  size_t at = out.find('^');
  if (at == std::string::npos) return text;
  const std::string a = first.ToUTF8();
  out.replace(at, 1, a);
  at = out.find('^', at + a.size());
  if (at != std::string::npos) out.replace(at, 1, second.ToUTF8());
  return VString(out.c_str());
}

void SplitFormReference(const VString& text, VString& outTable, VString& outForm) {
  const std::string in = text.ToUTF8();
  const size_t close = in.find(']');
  if (close == std::string::npos) {
    outTable.Clear();
    outForm = text;
    return;
  }
  outTable = VString(in.substr(1, close >= 1 ? close - 1 : 0).c_str());
  outForm = VString(in.substr(close + 1).c_str());
}

VString GetKindLabel(sLONG kind, bool singular) {
  const VString label = ExplorerText(kExplorerStringList, kind, KindLabelFallback(kind));
  return singular ? SingularForm(label) : PluralForm(label);
}


// --- ObjectQz ---

VString ObjectQz::GetNameText() const {
  VString name;
  GetName(name);
  return name;
}

VError ObjectQz::SetName(const VString&, bool) { return VE_OK; }

void ObjectQz::GetCodeReference(VString& out) const {
  out.Clear();
  if (!IsTrashed()) GetName(out);
}

bool ObjectQz::CanMoveInto(const ObjectQzGroup* group) const {
  if (!group || group == static_cast<const ObjectQz*>(this) || group == fParent) return false;
  return !group->IsLocked() && !IsLocked();
}

bool ObjectQz::SetInTrash(bool, bool) { return true; }

void ObjectQz::MarkTrashed(bool trashed) {
  fFlags = trashed ? uBYTE(fFlags | kFlagTrashed) : uBYTE(fFlags & ~kFlagTrashed);
}

bool ObjectQz::IsLocked() const { return fParent && fParent->IsLocked(); }

OsType ObjectQz::GetResourceType() const { return kExplorerGroupResource; }

bool ObjectQz::IsNameTaken(const VString& name) const {
  ObjectQz* other = fManager->FindObjectByName(GetKind() == kExplorerSubForm ? kExplorerForm : GetKind(), name);
  return other && other != this;
}

VString ObjectQz::FreeTrashedName(const VString& name) const {
  for (sLONG n = 0;; ++n) {
    VString candidate = FormatTrashedName(name, n);
    if (!IsNameTaken(candidate)) return candidate;
  }
}

bool ObjectQz::ResolveRestoreConflict(const VString& stripped, VString& outName) {
  outName = stripped;
  const sLONG kind = GetKind();
  const bool replaces = kind == kExplorerMethod || kind == kExplorerForm || kind == kExplorerSubForm;
  // A table form is looked up under its composed name.
  VString looked = stripped;
  ObjectQz* holder = nullptr;
  if (kind == kExplorerForm || kind == kExplorerSubForm) {
    VString table;
    static_cast<ObjectQzForm*>(this)->GetTableReference(table);
    if (GetTable() && kind == kExplorerForm) looked = Cat({"[", RemoveParentheses(table), "]", stripped});
    if (kind == kExplorerSubForm) looked = Cat({"[", table, "]", stripped});
    holder = fManager->FindObjectByName(kExplorerForm, looked);
  } else {
    holder = fManager->FindObjectByName(kind, stripped);
  }
  if (!holder || holder == this) return true;
  bool& yesToAll = replaces ? fManager->fYesToAllMethodsAndForms : fManager->fYesToAllTablesAndGroups;
  if (!yesToAll) {
    const VString message = ReplaceCarets(
        ExplorerText(kExplorerAlertList, replaces ? 6 : 7, replaces ? "A ^ named \"^\" already exists. Replace it?"
                                                              : "A ^ named \"^\" already exists. Restore under a new name?"),
        GetKindLabel(kind == kExplorerSubForm ? kExplorerForm : kind, true), stripped);
    const sWORD answer = ShowYesNoForAllDialog(message);
    if (answer == 2 || answer == 3) return false;
    if (answer == 4) yesToAll = true;
  }
  if (replaces) return fManager->DeleteObject(holder);
  fManager->MakeUniqueName(kind, stripped, outName);
  return true;
}

int ObjectQz::RestoreName(const VString& current) {
  if (!IsTrashedName(current)) return 0;
  VString name;
  if (!ResolveRestoreConflict(StripParentheses(current), name) || SetName(name, false) != VE_OK) return -1;
  MarkTrashed(false);
  return 1;
}

void ObjectQz::SendNotice(sLONG action, sLONG id, sLONG table, sLONG group, sLONG parameter) const {
  fManager->SendNotice(action, id, table, group, parameter);
}

// --- tables ---

VDBQzTableProxy* ObjectQzTable::GetTable() const { return GetDatabaseTableProxy(GetManager()->GetDatabase(), GetID()); }

void ObjectQzTable::GetName(VString& out) const {
  out.Clear();
  if (VDBQzTableProxy* table = GetTable()) GetTableName(table, out);
}

VError ObjectQzTable::SetName(const VString& name, bool) {
  VDBQzTableProxy* table = GetTable();
  if (!table) return MakeVError(kCOMPONENT_NEXA, 1);
  CDBQzBaseContext* context = GetManager()->RetainEngineContext();
  const VError error = SetTableName(table, name, GetManager()->GetDatabase(), context);
  GetManager()->ReleaseEngineContext();
  return error;
}

void ObjectQzTable::GetCodeReference(VString& out) const {
  out.Clear();
  if (!IsTrashed()) GetTableReferenceText(GetTable(), out);
}

bool ObjectQzTable::SetInTrash(bool trashed, bool notify) {
  GroupMgr* manager = GetManager();
  VDBQzTableProxy* table = GetTable();
  // Under the table's structure lock, taken before anything moves: refused, nothing does.
  const StTableStructureLock lock(manager, table, nullptr);
  if (!lock.IsGranted()) return false;
  if (trashed) {
    // The table's forms go with it, its input and output forms too.
    if (VFormList* forms = table->GetFormList()) {
      for (sLONG i = 1; i <= forms->CountForms(); ++i) {
        ObjectQzForm* form = manager->FindFormObject(forms->GetKeyAtIndex(i));
        if (form && !form->IsTrashed() && manager->MoveObjectToGroup(form, manager->GetTrash(), true))
          manager->GetTrash()->Save(true);
      }
    }
    const VString trashedName = FreeTrashedName(GetNameText());
    if (RenameIntoTrash(manager->GetDatabase(), table, trashedName, lock.GetContext()) == VE_OK) {
      MarkTrashed(true);
      table->SetTrashed(true, lock.GetContext());
      manager->TriggerTableSignal(table);
    }
  } else {
    const int restored = RestoreName(GetNameText());
    if (restored < 0) return false;
    if (restored > 0) table->SetTrashed(false, lock.GetContext());
  }
  if (notify) SendNotice(0x60009, GetID(), 0, 0, trashed ? 1 : 0);
  return true;
}

// --- methods ---

ObjectQzMethod::~ObjectQzMethod() {
  if (fInfo) fInfo->Release();
}

bool ObjectQzMethod::RetainInfo() {
  if (!fInfo) {
    VQzDatabase* database = GetManager()->GetDatabase();
    VMethodList* list = database ? database->GetMethodList() : nullptr;
    fInfo = list ? list->RetainMethodInfoById(GetID(), database) : nullptr;
  }
  ++fInfoUses;
  return fInfo != nullptr;
}

void ObjectQzMethod::ReleaseInfo() {
  if (fInfoUses > 0 && --fInfoUses == 0 && fInfo) {
    fInfo->Release();
    fInfo = nullptr;
  }
}

void ObjectQzMethod::GetName(VString& out) const {
  out.Clear();
  // The list's own record: the name it holds now, not the one the record was made with.
  VQzDatabase* database = GetManager()->GetDatabase();
  if (VMethodList* list = database ? database->GetMethodList() : nullptr) list->GetMethodNameById(GetID(), out);
}

sLONG ObjectQzMethod::GetIconID() const {
  VQzDatabase* database = GetManager()->GetDatabase();
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  const uBYTE* record = list ? list->GetRecordById(GetID()) : nullptr;
  if (!record) return 0;
  VMethodInfo* info = list->RetainMethodInfoById(GetID(), database);
  const bool usable = !info || info->IsUsable(false);
  if (info) info->Release();
  return GetMethodIconId(record, usable);
}

VError ObjectQzMethod::SetName(const VString& name, bool) {
  VQzDatabase* database = GetManager()->GetDatabase();
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  return list && list->RenameMethod(GetID(), name) ? VE_OK : MakeVError(kCOMPONENT_NEXA, 1);
}

OsType ObjectQzMethod::GetResourceType() const { return MakeOsType('C', 'C', 'Q', 'Z'); }

bool ObjectQzMethod::SetInTrash(bool trashed, bool notify) {
  GroupMgr* manager = GetManager();
  VMethodList* list = manager->GetDatabase() ? manager->GetDatabase()->GetMethodList() : nullptr;
  if (trashed) {
    if (SetName(FreeTrashedName(GetNameText()), false) != VE_OK) return false;
    MarkTrashed(true);
    manager->TriggerMethodSignal(GetID());
  } else if (RestoreName(GetNameText()) < 0) {
    return false;
  }
  if (list) list->UpdateTrashFlags();
  if (notify) SendNotice(0x60006, GetID(), 0, 0, trashed ? 1 : 0);
  return true;
}

// --- forms ---

VFormList* ObjectQzForm::GetFormList() const { return FormListOf(GetManager()->GetDatabase(), GetTable()); }

void ObjectQzForm::GetFormName(VString& out) const {
  out.Clear();
  VFormList* list = GetFormList();
  const sLONG index = list ? list->FindFormByKey(GetID()) : 0;
  if (index) list->GetFormAt(index, nullptr, &out);
}

void ObjectQzForm::GetTableReference(VString& out) const {
  out.Clear();
  if (GetTable()) GetTableName(GetTable(), out);
}

void ObjectQzForm::GetName(VString& out) const {
  VString form;
  GetFormName(form);
  out.Clear();
  if (GetTable()) {
    VString table;
    GetTableName(GetTable(), table);
    out = Cat({"[", RemoveParentheses(table), "]"});
  }
  out += form;
}

VError ObjectQzForm::SetName(const VString& name, bool) {
  VFormList* list = GetFormList();
  if (!list || !list->FindFormByKey(GetID())) return MakeVError(kCOMPONENT_NEXA, 1);
  VQzUserLock* lock = GetUserLockManager(GetManager()->GetDatabase())->LockFormList(list->GetID(), 0, nullptr, nullptr);
  if (!lock) return MakeVError(kCOMPONENT_NEXA, 2);
  VString cut = name;
  if (cut.GetLength() > 31) cut = cut.GetSubString(1, 31);
  const bool done = list->RenameByKey(GetID(), cut);
  lock->Release();
  return done ? VE_OK : MakeVError(kCOMPONENT_NEXA, 1);
}

void ObjectQzForm::GetCodeReference(VString& out) const {
  out.Clear();
  if (IsTrashed()) return;
  VString form;
  GetFormName(form);
  if (GetTable()) {
    GetTableReferenceText(GetTable(), out);
    out += VString(";");
  }
  out += Cat({"\"", form, "\""});
}

bool ObjectQzForm::IsInputForm() const {
  VFormList* list = GetTable() ? GetFormList() : nullptr;
  return list && list->GetFirstSelectedValue() == GetID();
}

bool ObjectQzForm::IsOutputForm() const {
  VFormList* list = GetTable() ? GetFormList() : nullptr;
  return list && list->GetSecondSelectedValue() == GetID();
}

bool ObjectQzForm::CanBeTrashed() const { return !IsTrashed() && !IsInputForm() && !IsOutputForm(); }

bool ObjectQzForm::SetInTrash(bool trashed, bool notify) {
  GroupMgr* manager = GetManager();
  VFormList* list = GetFormList();
  if (!list || !list->FindFormByKey(GetID())) return false;
  VString current;
  GetFormName(current);
  if (trashed) {
    VString candidate;
    for (sLONG n = 0;; ++n) {
      candidate = FormatTrashedName(current, n);
      if (!list->FindFormByName(candidate)) break;
    }
    if (SetName(candidate, false) != VE_OK) return false;
    MarkTrashed(true);
    manager->TriggerFormSignal(GetTable(), GetID());
  } else if (RestoreName(current) < 0) {
    return false;
  }
  list->UpdateHiddenFlags();
  if (notify) SendNotice(0x60007, GetID(), GetTable() ? GetTableNumber(GetTable()) : 0, 0, trashed ? 1 : 0);
  return true;
}

bool ObjectQzForm::ConvertToProjectForm(bool notify) {
  VQzDatabase* database = GetManager()->GetDatabase();
  VDBQzTableProxy* table = GetTable();
  VDBQzTableProxy* root = table;
  for (VDBQzTableProxy* parent = table ? GetSubtableParent(table, nullptr) : nullptr; parent;
       parent = GetSubtableParent(parent, nullptr))
    root = parent;
  VFormList* source = root ? root->GetFormList() : nullptr;
  VFormList* projects = database ? database->GetProjectFormList() : nullptr;
  if (!source || !projects) return false;
  VQzUserLock* lock = GetUserLockManager(database)->LockFormList(projects->GetID(), 0, nullptr, nullptr);
  if (!lock) return false;
  VString name;
  GetFormName(name);
  VString free = name;
  for (sLONG n = 1; projects->FindFormByName(free); ++n) {
    free = name;
    free += VString("_");
    free.AppendLong(n);
  }
  const sLONG oldTable = GetTableNumber(table);
  const bool moved = source->MoveFormTo(*projects, GetID(), &free);
  if (moved) SetTable(nullptr);
  lock->Release();
  if (moved && notify) SendNotice(0x6000C, GetID(), oldTable, 0, 0);
  return moved;
}

ObjectQzSubForm::ObjectQzSubForm(GroupMgr* manager, sLONG key, VDBQzTableProxy* parent, sWORD field)
    : ObjectQzForm(manager, key, GetSubtableProxyOfField(parent, field)), fParentTable(parent), fField(field) {}

void ObjectQzSubForm::GetName(VString& out) const {
  VString parent, field, form;
  GetTableName(fParentTable, parent);
  GetFieldName(fParentTable, fField, field);
  GetFormName(form);
  out = Cat({"[", parent, "]", field, "'", form});
}

void ObjectQzSubForm::GetTableReference(VString& out) const { GetFieldReferenceText(fParentTable, fField, out); }

void ObjectQzSubForm::GetCodeReference(VString& out) const {
  out.Clear();
  if (IsTrashed()) return;
  VString form;
  GetFormName(form);
  GetFieldReferenceText(fParentTable, fField, out);
  out += Cat({";\"", form, "\""});
}
