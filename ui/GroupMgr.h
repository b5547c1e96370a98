#pragma once
// The design explorer's groups of a database: its tables, forms and project methods as the
// explorer lists them, the groups the developer made of them, and the trash. Each group is a
// '#GRP' resource of the structure (its id the group's, its name the group's name); id 0 is the
// trash. A group's data: a big-endian 32-bit count, then per member its kind, its table and its
// id (32-bit each).
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VQzDatabase;

struct ExplorerObject {
  enum Kind : nexa::sLONG { kTable = 1, kForm = 2, kSubForm = 3, kMethod = 4, kGroup = 5 };
  nexa::sLONG kind = 0;
  nexa::sLONG table = 0;  // the table of a table form; 0 for a project form
  nexa::sLONG id = 0;
  bool operator==(const ExplorerObject& other) const {
    return kind == other.kind && table == other.table && id == other.id;
  }
};

struct ObjectQzGroup {
  nexa::sLONG id = 0;
  nexa::VString name;
  std::vector<ExplorerObject> members;
};

class GroupMgr : public nexa::VRefCountable {
 public:
  explicit GroupMgr(VQzDatabase* database);

  // Project forms, tables with their forms, project methods, then the stored groups and the
  // trash; with createDefaultGroups and no stored group, the four default groups holding
  // everything.
  void Load(bool createDefaultGroups);

  void AddForm(nexa::sLONG tableNumber, nexa::sLONG formID);
  void AddTable(nexa::sLONG tableNumber);
  void AddMethod(nexa::sLONG methodID);
  void AddGroupFromResource(nexa::sLONG id, const nexa::VString& name);
  void LoadGroupContents();
  void LoadOrCreateTrash();
  void CreateDefaultGroups();
  // Writes the group into its resource; false when the structure has no container or it failed.
  bool SaveGroup(const ObjectQzGroup& group);

  const std::vector<ExplorerObject>& GetTables() const { return fTables; }
  const std::vector<ExplorerObject>& GetForms() const { return fForms; }
  const std::vector<ExplorerObject>& GetMethods() const { return fMethods; }
  const std::vector<ObjectQzGroup>& GetGroups() const { return fGroups; }
  const ObjectQzGroup* GetTrash() const { return fHasTrash ? &fTrash : nullptr; }
  const ObjectQzGroup* FindGroup(const nexa::VString& name) const;

  // The member list of a group's resource data, and back; false (nothing read) for damaged data.
  static bool ReadMembers(const std::vector<nexa::uBYTE>& data, std::vector<ExplorerObject>& out);
  static std::vector<nexa::uBYTE> WriteMembers(const std::vector<ExplorerObject>& members);

 protected:
  ~GroupMgr() override = default;

 private:
  bool ReadGroup(ObjectQzGroup& group) const;
  ObjectQzGroup* NewGroup(const nexa::VString& name);

  VQzDatabase* fDatabase;  // not owned: the database keeps the manager
  std::vector<ExplorerObject> fTables, fForms, fMethods;
  std::vector<ObjectQzGroup> fGroups;
  ObjectQzGroup fTrash;
  bool fHasTrash = false;
};

// A manager loaded for the database, with one reference for the caller.
GroupMgr* NewGroupMgr(VQzDatabase* database, bool createDefaultGroups);
// The database opening builds the groups of each database it opens.
void InstallGroupServices();
