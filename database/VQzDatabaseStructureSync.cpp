// The application database following changes of the engine's structure made while it is open
// (by an outside SQL client, a plug-in, the server of a client), and form moves between lists.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzAlerts.h"
#include "security/VSecurityManager.h"

using nexa::CDBQzTable;
using nexa::DBQzUUID;
using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kFormsNotMovedList = 682;
constexpr sLONG kFormsNotMovedItem = 20;

// The forms of a list, key and name, in order.
std::vector<std::pair<sLONG, VString>> StructSyncFormsOf(const VDatabaseServices& services, const VFormList& list) {
  std::vector<std::pair<sLONG, VString>> forms;
  if (!services.countForms || !services.getFormAt) return forms;
  for (sLONG i = 1, n = services.countForms(list); i <= n; ++i) {
    sLONG key = 0;
    VString name;
    if (services.getFormAt(list, i, &key, &name)) forms.emplace_back(key, name);
  }
  return forms;
}

// The design locks of the lists in one request, all or none; they go with the holder.
struct StructSyncFormListLocks {
  VQzUserLock* held = nullptr;
  ~StructSyncFormListLocks() {
    if (held) held->Release();
  }
  bool Take(const std::set<sLONG>& ids, VQzDatabase* database) {
    std::vector<std::pair<VString, sLONG>> objects;
    for (sLONG id : ids) objects.emplace_back(VString("form_list"), id);
    held = GetUserLockManager(database)->LockObjectList("LOCKED_CS_FormList", "LOCKED_CS_ExplainCantEdit", VString(),
                                                        kQzLockFlag_Dialog, nullptr, objects);
    return held != nullptr;
  }
};

}  // namespace

void VQzDatabase_application_impl::SyncStructureChanges(bool force, bool* outChanged) {
  if (outChanged) *outChanged = false;
  if (!fEngine) return;
  const sLONG stamp = fEngine->GetStructureStamp();
  const bool changed = stamp != fStructureStamp;
  if (outChanged) *outChanged = changed;
  if (!changed && !force) return;
  CheckParameterResource(fParameters);
  bool addedOrRemoved = false;
  const sLONG count = std::max(sLONG(fProxies.size()), fEngine->CountTables());
  for (sLONG n = 1; n <= count; ++n) {
    VDBQzTableProxy* proxy = GetTableProxy(n);
    VRefPtr<CDBQzTable> table = fEngine->RetainTable(n);
    VRefPtr<CDBQzTable> proxied = proxy ? proxy->RetainEngineTable() : nullptr;
    if (proxy && table && proxied && proxied->GetUUID() == table->GetUUID()) {
      proxy->SyncWithEngine(force, nullptr, nullptr);  // it looks at the table's own stamp
      continue;
    }
    if (proxied) {
      RemoveTableProxy(proxied->GetUUID());
      addedOrRemoved = true;
    }
    if (table) {
      AddTableProxy(table.Get());
      addedOrRemoved = true;
    }
  }
  if (addedOrRemoved) IncrementSourceCodeStamp();
  fStructureStamp = stamp;
}

void VQzDatabase_application_impl::AddTableProxy(CDBQzTable* table) {
  if (!table) return;
  const sLONG number = table->GetNumber();
  if (number < 1 || GetTableProxy(number)) return;
  auto proxy = std::make_unique<VDBQzTableProxy>(table);
  const VDatabaseServices& services = GetDatabaseServices();
  // Without form lists at all (a structure opened without them) the proxy stands alone.
  bool keep = !services.newFormList || !services.loadFormList;
  if (!keep && IsRemote()) {
    if (const sLONG id = GetParameterEntryLong(fParameters, number, kEntryFormList))
      if (VFormList* list = services.loadFormList(*this, proxy.get(), id)) proxy->SetFormList(list);
    keep = proxy->GetFormList() != nullptr;
  } else if (!keep && LockParameterResource(1)) {
    const sLONG tables = std::max(GetParameterTableCount(fParameters), std::max(number, CountTableProxies()));
    GrowParameterResource(fParameters, tables);
    SetParameterTableCount(fParameters, tables);
    VSecurityManager* security = GetSecurityManager();
    const sLONG creator = security && security->IsPasswordSystemActive() ? security->GetCurrentUserID() : 1;
    SetParameterEntryLong(fParameters, number, kEntryCreator, creator);
    sLONG id = GetParameterEntryLong(fParameters, number, kEntryFormList);
    VFormList* list = id != 0 ? services.loadFormList(*this, proxy.get(), id)
                              : services.newFormList(*this, proxy.get(), &id);
    if (list) {
      SetParameterEntryLong(fParameters, number, kEntryFormList, id);
      proxy->SetFormList(list);
    }
    UnlockParameterResource(fStructureWritable);
    keep = list != nullptr;
  }
  // Without its form list the proxy is dropped: a later synchronisation tries again.
  if (!keep) return;
  if (sLONG(fProxies.size()) < number) fProxies.resize(size_t(number));
  fProxies[size_t(number - 1)] = std::move(proxy);
  fProxies[size_t(number - 1)]->LinkSubtableProxies(this);
}

void VQzDatabase_application_impl::RemoveTableProxy(const DBQzUUID& uuid) {
  auto it = std::find_if(fProxies.begin(), fProxies.end(), [&](const auto& p) { return p && p->HasTableUUID(uuid); });
  if (it == fProxies.end()) return;
  VDBQzTableProxy* proxy = it->get();
  const sLONG number = proxy->GetTableNumber();
  const VDatabaseServices& services = GetDatabaseServices();
  if (!IsRemote() && LockParameterResource(1)) {
    // Its forms become project forms, under a free name when the project has one of theirs.
    VFormList* project = GetProjectFormList();
    if (VFormList* forms = proxy->GetFormList(); forms && project && services.moveForm && services.hasFormNamed) {
      for (const auto& [key, name] : StructSyncFormsOf(services, *forms)) {
        const VString free = FirstFreeName(name, [&](const VString& n) { return services.hasFormNamed(*project, n); });
        services.moveForm(*forms, *project, key, &free);
      }
    }
    if (const sLONG listID = GetParameterEntryLong(fParameters, number, kEntryFormList); listID != 0 && fResourceManager)
      fResourceManager->RemoveResource(kResType_FormList, listID);
    SetParameterEntryLong(fParameters, number, kEntryFormList, 0);
    // Its trigger must not become the trigger of a table made later at that number: it is kept as
    // a project method, as the open keeps those of tables deleted while it was closed.
    if (const sLONG trigger = GetParameterEntryLong(fParameters, number, kEntryTriggerMethod); trigger != 0) {
      VMethodList* methods = GetMethodList();
      if (methods && services.addMethod && services.findMethodID) {
        const VString name = FirstFreeName(VString("___Orphan___Trigger"),
                                           [&](const VString& n) { return services.findMethodID(*methods, n) != 0; });
        services.addMethod(*methods, trigger, name);
      }
      SetParameterEntryLong(fParameters, number, kEntryTriggerMethod, 0);
    }
    UnlockParameterResource(fStructureWritable);
  }
  proxy->SetFormList(nullptr);
  ForgetRecentTable(number);
  proxy->MarkDeletedIfUUID(uuid);
  fRemovedProxies.push_back(std::move(*it));  // the slot stays, empty
}

bool VQzDatabase_application_impl::MoveForms(const std::vector<std::pair<sLONG, sLONG>>& forms, sLONG,
                                             sLONG target) {
  const VDatabaseServices& services = GetDatabaseServices();
  if (!services.moveForm || !services.hasFormNamed) return false;
  auto listOf = [&](sLONG table) -> VFormList* {
    VDBQzTableProxy* proxy = GetTableProxy(table);
    return proxy ? GetTableFormList(proxy) : GetProjectFormList();
  };
  VFormList* to = listOf(target);
  if (!to) return false;
  // One lock over the target and every source list, or nothing moves.
  auto idOf = [&](sLONG table) {
    return GetTableProxy(table) ? GetParameterEntryLong(fParameters, table, kEntryFormList)
                                : GetParameterLong(fParameters, kParameterProjectFormListOffset);
  };
  std::set<sLONG> ids{idOf(target)};
  for (const auto& form : forms) ids.insert(idOf(form.first));
  StructSyncFormListLocks locks;
  if (!locks.Take(ids, this)) return false;
  std::vector<VString> kept;
  for (const auto& [table, key] : forms) {
    VFormList* from = listOf(table);
    if (!from || from == to) continue;
    VString name;
    for (const auto& [k, n] : StructSyncFormsOf(services, *from))
      if (k == key) name = n;
    if (name.IsEmpty()) continue;
    if (services.hasFormNamed(*to, name))
      kept.push_back(name);
    else
      services.moveForm(*from, *to, key, nullptr);
  }
  if (!kept.empty()) {
    VString text;
    GetIndexedStringOrRef(kFormsNotMovedList, kFormsNotMovedItem, text);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (i > 0) text.AppendCString(", ");
      text.AppendString(kept[i]);
    }
    ShowAlert(text, 0);
  }
  return true;
}
