#pragma once
// The explorer's groups: folders the developer files tables, forms and methods in, nested, the
// trash among them. A group is stored as the structure's '#GRP' resource of its id (0 for the
// trash), named after the group. Its data, in this machine's byte order: the 16-bit mark 251, a
// 16-bit 0, then per member its 32-bit kind and 32-bit id (tables 1, forms 24, methods 2, groups
// 23, each kind by ascending id), and -1.
#include <map>
#include <utility>
#include <vector>

#include "design/explorer/ObjectQz.h"

class CPseudoResContainer;

// The objects of one kind by ascending id. The GroupMgr's lists own their objects; a group's only
// refer to them.
class ObjectQzList : public nexa::VObject {
 public:
  ObjectQz* Find(nexa::sLONG id) const;
  void Insert(ObjectQz* object);
  void Detach(ObjectQz* object);
  // Out of its group (saved), deleted, forgotten.
  void DeleteById(nexa::sLONG id);
  void CollectObjects(std::vector<ObjectQz*>& out) const;
  // (name, object) sorted by name.
  void CollectSortedNames(std::vector<std::pair<nexa::VString, ObjectQz*>>& out) const;
  void Clear() { fObjects.clear(); }
  size_t Count() const { return fObjects.size(); }
  bool IsEmpty() const { return fObjects.empty(); }
  const std::map<nexa::sLONG, ObjectQz*>& GetMap() const { return fObjects; }
  // The list of the kind among four (forms for both form kinds), null for another kind.
  static ObjectQzList* OfKind(nexa::sLONG kind, ObjectQzList& tables, ObjectQzList& forms, ObjectQzList& methods,
                              ObjectQzList& groups);

 private:
  std::map<nexa::sLONG, ObjectQz*> fObjects;
};

using GroupEntry = std::pair<nexa::sLONG, nexa::sLONG>;  // kind, id

// The entries of acceptable group data (at least 8 bytes, a multiple of 4, mark 251), up to -1,
// the end, or a kind that is not stored. False for data that is not acceptable.
bool ReadGroupEntries(const std::vector<nexa::uBYTE>& data, std::vector<GroupEntry>& out);
std::vector<nexa::uBYTE> WriteGroupEntries(const std::vector<GroupEntry>& entries);
// The layout of earlier versions: a big-endian count, then per member its kind (1 table, 2 form,
// 3 subtable form, 4 method, 5 group), table and id, big-endian. The entries in today's kinds;
// false unless the data is exactly that.
bool ReadLegacyGroupEntries(const std::vector<nexa::uBYTE>& data, std::vector<GroupEntry>& out);

class ObjectQzGroup : public ObjectQz {
 public:
  ObjectQzGroup(GroupMgr* manager, nexa::sLONG id, const nexa::VString& name) : ObjectQz(manager, id), fName(name) {}

  void GetName(nexa::VString& out) const override;
  nexa::VError SetName(const nexa::VString& name, bool notify) override;
  void GetCodeReference(nexa::VString& out) const override { out.Clear(); }
  nexa::sLONG GetKind() const override { return kExplorerGroup; }
  nexa::sLONG GetIconID() const override { return kExplorerIconGroup; }
  bool CanMoveInto(const ObjectQzGroup* target) const override;
  bool SetInTrash(bool trashed, bool notify) override;
  void MarkTrashed(bool trashed) override;
  bool IsLocked() const override { return false; }
  bool CanBeTrashed() const override;
  bool HasMembers() const override;
  bool IsEnterable() const override { return !IsTrashed(); }
  bool IsIncomplete() const override { return fIncomplete; }
  // With a sub-list of every member.
  VTreeItem* NewTreeItem(VTree* list) override;

  virtual bool Save(bool notify);
  virtual bool IsTrash() const { return false; }
  virtual void RemoveMember(ObjectQz* object, bool doNotSave);
  // Follows the resource another client rewrote; nothing (false) when its stamp did not move.
  virtual bool SyncFromResource();
  virtual void NotifyTrashedMembers(nexa::sLONG& methods, nexa::sLONG& projectForms,
                                    std::vector<VDBQzTableProxy*>& tables);

  void AddMember(ObjectQz* object);
  void AddTableById(nexa::sLONG id);
  void AddMethodById(nexa::sLONG id);
  void AddFormById(nexa::sLONG id);
  void AddGroupById(nexa::sLONG id);
  void ClearMembers();
  ObjectQz* FindMember(nexa::sLONG id, nexa::sLONG kind, bool topLevelOnly) const;
  bool ContainsGroup(const ObjectQzGroup* group) const;
  size_t CountMembers() const;
  size_t CountMembersOfKind(nexa::sLONG kind) const;
  ObjectQzList* GetMemberList(nexa::sLONG kind);
  const ObjectQzList* GetMemberList(nexa::sLONG kind) const;
  void LoadMembers();
  // The stored entries of the group's resource: false when there is none or it is not acceptable.
  bool ReadStoredEntries(std::vector<GroupEntry>& out, nexa::sLONG8* outStamp = nullptr) const;
  void CollectMemberPairs(nexa::sLONG kind, std::vector<GroupEntry>& out) const;
  std::vector<GroupEntry> CollectAllMemberPairs() const;
  void ForgetMembers(nexa::sLONG& methods, nexa::sLONG& projectForms, std::vector<VDBQzTableProxy*>& tables);
  void TouchChanged();
  nexa::sLONG GetChangeCount() const { return fChanges; }
  nexa::sLONG8 GetResourceStamp() const { return fStamp; }

 protected:
  CPseudoResContainer* GetContainer() const;
  // Adds an object found in the manager, marked like the group's members; false when not found.
  bool AddFound(ObjectQz* object);

  ObjectQzList fTables, fForms, fMethods, fGroups;
  nexa::VString fName;
  bool fIncomplete = false;
  nexa::sLONG fChanges = 0;
  nexa::sLONG8 fStamp = 0;
};

// Adds the items of the list's objects sorted by name; complete ones only, and with topLevelOnly
// those in no group.
void AddListToTree(const ObjectQzList& objects, VTree* list, bool topLevelOnly, bool includeLocked);

// Reads a stored group's membership without moving the live objects: never stored, never in the
// manager's lists.
class ObjectQzGroup_volatile : public ObjectQzGroup {
 public:
  ObjectQzGroup_volatile(GroupMgr* manager, nexa::sLONG id) : ObjectQzGroup(manager, id, nexa::VString("volatile_group")) {}
  // The stored members of group `id`, each object left where it is.
  void LoadStoredMembersOf(nexa::sLONG id);
};

class ObjectQzTrash : public ObjectQzGroup {
 public:
  ObjectQzTrash(GroupMgr* manager, const nexa::VString& name) : ObjectQzGroup(manager, 0, name) {}
  void GetName(nexa::VString& out) const override;
  nexa::sLONG GetIconID() const override { return kExplorerIconTrash; }
  bool CanBeTrashed() const override { return false; }
  bool IsEnterable() const override { return false; }
  bool IsTrash() const override { return true; }
  void NotifyTrashedMembers(nexa::sLONG&, nexa::sLONG&, std::vector<VDBQzTableProxy*>&) override {}
  // Another client emptied or changed the trash: the objects it no longer holds are forgotten.
  void SyncEmptied();
};
