#pragma once
// The explorer objects of one database and the groups they are filed in: built when the database
// opens, kept in step when a design object is created, renamed or deleted, changed by the
// explorer, and told of other clients' changes through structure notices.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "design/explorer/ObjectQzGroup.h"
#include "platform/fundus/VObject.h"

class VQzDatabase;
class VStructInfo;
class VTreeItem;
namespace nexa {
class CDBQzBaseContext;
class VValueBag;
}

// A change signal: its listeners are called in the order they connected.
template <typename... Args>
class ExplorerSignal {
 public:
  using Listener = std::function<void(Args...)>;
  nexa::sLONG Connect(Listener listener) {
    fListeners.emplace(++fLast, std::move(listener));
    return fLast;
  }
  void Disconnect(nexa::sLONG id) { fListeners.erase(id); }
  nexa::sLONG Trigger(Args... args) const {
    const auto copy = fListeners;  // a listener may disconnect itself
    for (const auto& [id, listener] : copy) listener(args...);
    return nexa::sLONG(copy.size());
  }

 private:
  std::map<nexa::sLONG, Listener> fListeners;
  nexa::sLONG fLast = 0;
};

class GroupMgr : public nexa::VRefCountable {
 public:
  explicit GroupMgr(VQzDatabase* database);

  // Every project form, table (with its forms) and project method, the stored groups (today's
  // layout; data of earlier versions is read once and rewritten), the trash, and with
  // createDefaultGroups and no group yet the four default groups.
  void Load(bool createDefaultGroups);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  bool IsClientOfServer() const;
  CPseudoResContainer* GetContainer() const;

  ObjectQzList* GetList(nexa::sLONG kind);
  const ObjectQzList* GetList(nexa::sLONG kind) const;
  size_t CountObjects(nexa::sLONG kind) const;
  ObjectQz* FindObject(nexa::sLONG kind, nexa::sLONG id) const;
  ObjectQz* FindTableObject(nexa::sLONG id) const { return FindObject(kExplorerTable, id); }
  ObjectQzForm* FindFormObject(nexa::sLONG id) const;
  ObjectQz* FindMethodObject(nexa::sLONG id) const { return FindObject(kExplorerMethod, id); }
  ObjectQzGroup* FindGroupObject(nexa::sLONG id) const;
  ObjectQz* FindObjectByResourceType(nexa::OsType type, nexa::sLONG id) const;
  bool IsObjectLive(nexa::OsType type, nexa::sLONG id) const;
  ObjectQz* FindObjectByName(nexa::sLONG kind, const nexa::VString& name) const;
  ObjectQzGroup* FindGroupByName(const nexa::VString& name) const;
  // True (and the first free "name_n") when an object of the kind bears the name.
  bool MakeUniqueName(nexa::sLONG kind, const nexa::VString& name, nexa::VString& outName) const;
  ObjectQzTrash* GetTrash() const { return fTrash.get(); }

  nexa::CDBQzBaseContext* RetainEngineContext();
  void ReleaseEngineContext();

  void SetTargetGroup(ObjectQzGroup* group, nexa::sLONG kind);
  ObjectQzGroup* GetTargetGroup(nexa::sLONG kind) const;

  ObjectQz* AddTableObject(nexa::sLONG number);
  ObjectQz* AddMethodObject(nexa::sLONG id, bool notify);
  ObjectQz* AddFormObject(VDBQzTableProxy* table, nexa::sLONG tableNumber, nexa::sLONG key, bool notify);
  ObjectQz* AddSubFormObject(VDBQzTableProxy* parent, nexa::sWORD field, nexa::sLONG key, bool notify);
  ObjectQzGroup* AddGroupObject(nexa::sLONG id, const nexa::VString& name, bool notify);
  void RemoveTableObject(nexa::sLONG id) { fTables.DeleteById(id); }
  void RemoveMethodObject(nexa::sLONG id) { fMethods.DeleteById(id); }
  void RemoveFormObject(nexa::sLONG id) { fForms.DeleteById(id); }
  void DeleteGroupIfEmpty(ObjectQzGroup* group);
  void MarkTableTrashed(nexa::sLONG id, bool value);
  void MarkMethodTrashed(nexa::sLONG id, bool value);
  void MarkFormTrashed(nexa::sLONG id, bool value);
  void MarkGroupTrashed(nexa::sLONG id, bool value);
  void RenameTableObject(VDBQzTableProxy* table, const nexa::VString& name);
  void RenameMethodObject(nexa::sLONG id, const nexa::VString& name);
  void RenameFormObject(nexa::sWORD key, const nexa::VString& name);

  ObjectQzGroup* CreateGroup(const nexa::VString& name, bool refresh);
  // The explorer's rename. False when refused (a lock, a check or a taken name): nothing changed.
  bool RenameObject(ObjectQz* object, const nexa::VString& name, bool notify, void* window);
  bool RenameObjectAndRefresh(ObjectQz* object, const nexa::VString& name, void* window);
  bool DeleteObject(ObjectQz* object);
  bool MoveObjectToGroup(ObjectQz* object, ObjectQzGroup* target, bool force);
  bool MoveObjectToGroupAndSave(ObjectQz* object, ObjectQzGroup* target, bool refresh, bool force, bool doNotSave);
  void MoveObjectUp(ObjectQz* object, bool refresh);
  bool RemoveObjectFromGroup(ObjectQz* object, bool refresh, bool doNotSave);
  void TrashFormsOfList(VFormList* list, const std::vector<nexa::sLONG>& keys);
  void RebindForms(VFormList* list, const std::vector<nexa::sLONG>& keys, bool refresh);

  // Objects for the methods and forms made since, none for those deleted since (their groups
  // saved without them). True when something changed.
  bool SyncWithDatabase();

  void LoadGroupFromResource(nexa::sLONG id, const nexa::VString& name);
  void LoadAllGroupMembers();
  void EnsureTrash();
  void CreateDefaultGroups();
  void SyncAllGroups();
  // The ids of one kind that a stored group lists (with its subgroups' after its own).
  void CollectGroupMemberIds(nexa::sLONG groupID, nexa::sLONG kind, bool withSubgroups,
                             std::vector<nexa::sLONG>& out) const;
  // Drops the entries of missing objects (kind, id appended to dropped); true when data changed.
  static bool RepairGroupResource(VQzDatabase* database, std::vector<GroupEntry>& dropped,
                                  std::vector<nexa::uBYTE>& data, nexa::sLONG ownID);

  bool FindTableGroup(nexa::sLONG table, nexa::sLONG& outGroup) const;
  void SetTableGroup(nexa::sLONG table, nexa::sLONG group) { fTableGroups[table] = group; }
  void ForgetTableGroup(nexa::sLONG table) { fTableGroups.erase(table); }

  void RememberTrashStamp();
  bool IsTrashUnchanged() const;

  // Tables, forms, methods then groups at the top level, each kind by name, groups with their
  // members; the trash's list holds everything the trash does.
  void FillHomeList(VTree* list);
  void FillTrashList(VTree* list);
  // The group popup of a dialog: "No group" (a null group) first, then every group, in id order,
  // its subgroups below it indented three spaces a level. The selected position (1-based) is the
  // kind's target group, 1 without one.
  void FillGroupPopup(std::vector<nexa::VString>& outTexts, nexa::sLONG& outSelected, nexa::sLONG kind,
                      std::vector<ObjectQzGroup*>& outGroups) const;
  // The explorer's lists follow (the window connects to it).
  void RefreshLists();
  ExplorerSignal<>& GetRefreshSignal() { return fRefreshSignal; }

  // A notice of another client (actions 0x60000 to 0x6FFFF).
  void HandleStructureChange(const VStructInfo& notice);
  void SendNotice(nexa::sLONG action, nexa::sLONG id, nexa::sLONG table, nexa::sLONG group, nexa::sLONG parameter) const;

  nexa::sLONG TriggerMethodSignal(nexa::sLONG id) { return fMethodSignal.Trigger(id); }
  nexa::sLONG TriggerFormSignal(VDBQzTableProxy* table, nexa::sLONG key) { return fFormSignal.Trigger(table, key); }
  nexa::sLONG TriggerTableSignal(VDBQzTableProxy* table) { return fTableSignal.Trigger(table); }
  nexa::sLONG TriggerGroupSignal(nexa::sLONG id) { return fGroupSignal.Trigger(id); }
  ExplorerSignal<nexa::sLONG>& GetMethodSignal() { return fMethodSignal; }
  ExplorerSignal<VDBQzTableProxy*, nexa::sLONG>& GetFormSignal() { return fFormSignal; }
  ExplorerSignal<VDBQzTableProxy*>& GetTableSignal() { return fTableSignal; }
  ExplorerSignal<nexa::sLONG>& GetGroupSignal() { return fGroupSignal; }

  // The answers given for all in restore conflicts, kept for the manager's life.
  bool fYesToAllMethodsAndForms = false;
  bool fYesToAllTablesAndGroups = false;

 protected:
  ~GroupMgr() override;

 private:
  void AddTableForms(VDBQzTableProxy* table, nexa::sLONG number);
  ObjectQz* Adopt(ObjectQz* object, nexa::sLONG kind, bool notify, nexa::sLONG action, nexa::sLONG table);
  // Rewrites each '#GRP' of the layout of earlier versions in today's.
  void UpgradeStoredGroups();
  // The folders of earlier versions become groups, once.
  void ImportStoredFolders();

  VQzDatabase* fDatabase;  // not owned: the database keeps the manager
  ObjectQzList fTables, fForms, fMethods, fGroups;
  std::unique_ptr<ObjectQzTrash> fTrash;
  nexa::VRefPtr<nexa::CDBQzBaseContext> fEngineContext;
  nexa::sLONG fEngineUses = 0;
  ObjectQzGroup* fDefaultTarget = nullptr;
  ObjectQzGroup* fTableTarget = nullptr;
  ObjectQzGroup* fMethodTarget = nullptr;
  ObjectQzGroup* fFormTarget = nullptr;
  std::map<nexa::sLONG, nexa::sLONG> fTableGroups;
  ExplorerSignal<nexa::sLONG> fMethodSignal;
  ExplorerSignal<VDBQzTableProxy*, nexa::sLONG> fFormSignal;
  ExplorerSignal<VDBQzTableProxy*> fTableSignal;
  ExplorerSignal<nexa::sLONG> fGroupSignal;
  ExplorerSignal<> fRefreshSignal;
  nexa::sLONG8 fTrashStamp = -1;
};

// The structure lock of a table, with the manager's engine context, for one change; a refusal is
// shown to the user (in the window given) and nothing may change.
class StTableStructureLock {
 public:
  StTableStructureLock(GroupMgr* manager, VDBQzTableProxy* table, void* window);
  ~StTableStructureLock();
  StTableStructureLock(const StTableStructureLock&) = delete;
  StTableStructureLock& operator=(const StTableStructureLock&) = delete;
  bool IsGranted() const { return fGranted; }
  nexa::CDBQzBaseContext* GetContext() const { return fContext; }

 private:
  GroupMgr* fManager;
  VDBQzTableProxy* fTable;
  nexa::CDBQzBaseContext* fContext;
  bool fGranted;
};

// The group manager of a database (null when it has none).
GroupMgr* GetGroupMgr(VQzDatabase* database);
// A structure notice bag ("info_struct") another client of the server sent, applied to the
// database's groups; false for a bag of another kind. The managers the database makes follow the
// database's named signal of that kind.
bool ApplyStructureNotice(VQzDatabase* database, const nexa::VValueBag& bag);
// A manager loaded for the database, with one reference for the caller.
GroupMgr* NewGroupMgr(VQzDatabase* database, bool createDefaultGroups);
// The database opening builds the groups of each database it opens, and the folders that
// commands name are its groups.
void InstallGroupServices();
void InstallExplorerFolderStore();
