#pragma once
// A selection of explorer items as it travels through a drag or the clipboard: a description of
// each item, not the objects, so that what is dropped or pasted can be checked against what the
// objects are now (another client or another window may have renamed or moved them since).
#include <vector>

#include "platform/fundus/VString.h"

class GroupMgr;
class ObjectQz;
class ObjectQzGroup;
namespace nexa {
class VValueBag;
}

struct ExplorerItemInfo {
  nexa::sLONG id = -1;
  nexa::sLONG type = -1;  // explorer kind; -1 for an item that is no explorer object
  nexa::VString name;
  nexa::sLONG parent_group_id = -1;
  nexa::sLONG table_no = -1;
  bool trashed = false;
  nexa::sLONG method_kind = -1;  // 0 a project method; 1 to 4 the method items that are no objects
  bool operator==(const ExplorerItemInfo& other) const {
    return id == other.id && type == other.type && name == other.name && parent_group_id == other.parent_group_id &&
           table_no == other.table_no && trashed == other.trashed && method_kind == other.method_kind;
  }
};

class VExplorerCollection : public std::vector<ExplorerItemInfo> {
 public:
  explicit VExplorerCollection(GroupMgr* manager) : fManager(manager) {}
  virtual ~VExplorerCollection() = default;

  static void FillItemInfo(const ObjectQz* object, ExplorerItemInfo& out);
  void AddObject(const ObjectQz* object);
  void AddTable(nexa::sLONG number);
  void AddForm(nexa::sLONG key);
  void AddMethod(nexa::sLONG id);
  void AddGroup(nexa::sWORD id);
  // Kinds 1 to 4: a database method, kind 2, a table's method with and without an id.
  void AddMethodOfKind(nexa::sLONG kind, const nexa::sLONG* id, const nexa::sLONG* table, const nexa::sLONG* secondID);
  void AddDatabaseMethod(nexa::sLONG id) { AddMethodOfKind(1, &id, nullptr, nullptr); }
  void AddMethodKind2(nexa::sLONG id) { AddMethodOfKind(2, &id, nullptr, nullptr); }
  void AddTableMethod(nexa::sLONG table, nexa::sLONG id) { AddMethodOfKind(3, &id, &table, nullptr); }
  void AddTableMethodWithoutId(nexa::sLONG table) { AddMethodOfKind(4, nullptr, &table, nullptr); }

  // One "item_info" element per record; attributes at their defaults are left out.
  void WriteToBag(nexa::VValueBag& bag) const;
  void ReadFromBag(const nexa::VValueBag& bag);
  // Every described object is still what it was: same name, group, table and trashed state, and
  // in the trash exactly when the stored trash lists it. With a group (not the trash), that
  // group's own description must hold as well.
  bool IsStillValid(const ObjectQzGroup* group) const;
  bool MatchesItem(const ExplorerItemInfo& item, const ObjectQzGroup& storedTrash) const;

 private:
  GroupMgr* fManager;  // not owned
};
