#pragma once
// The list of the forms of a table, or of the project forms: one resource 'TFQZ' of the
// structure, big-endian: count, default input form and default output form (32-bit each, the
// forms by 1-based index), then one 282-byte entry per form: 0 the name (length byte then at most
// 31 characters in the legacy character set), 32 the form key (its 'FOQZ' definition), 36 the
// form method id, 52 and 56 the design and use access groups, 88 the form type, 221 hidden...
// A new list is 294 bytes: the header and one zeroed entry.
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;
class VDBQzTableProxy;

constexpr size_t kFormListHeaderSize = 12;
constexpr size_t kFormEntrySize = 282;
constexpr size_t kFormEntryKey = 32;
constexpr size_t kFormEntryMethod = 36;

class VFormList : public nexa::VObject {
 public:
  // A new empty list stored under a new id; null when it cannot be stored. A read-only
  // structure's list is kept in memory only (id 0).
  static VFormList* New(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG* outID);
  // The stored list of that id; null when missing or shorter than its count says.
  static VFormList* Load(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG id);
  static VFormList* FromBlock(std::vector<nexa::uBYTE> block);  // not stored

  nexa::sLONG GetID() const { return fID; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sLONG CountForms() const;
  bool GetFormAt(nexa::sLONG index, nexa::sLONG* outKey, nexa::VString* outName) const;
  nexa::sLONG FindFormByName(const nexa::VString& name) const;  // the 1-based index, 0 when none
  nexa::sLONG FindFormByKey(nexa::sLONG key) const;
  // Appends an entry and saves the list.
  bool AddForm(nexa::sLONG key, const nexa::VString& name, nexa::sLONG methodID = 0);
  bool RemoveForm(nexa::sLONG key);
  // Lists of this program are in the current format already.
  bool UpgradeFormat() { return true; }
  const std::vector<nexa::uBYTE>& GetBlock() const { return fBlock; }

 private:
  VFormList(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG id, std::vector<nexa::uBYTE> block);
  const nexa::uBYTE* Entry(nexa::sLONG index) const;
  bool Save();

  VQzDatabase* fDatabase;  // not retained; null for a list that is not stored
  VDBQzTableProxy* fTable;
  nexa::sLONG fID;
  std::vector<nexa::uBYTE> fBlock;
};

// The database's use of form lists and filters (see VDatabaseServices).
void InstallFormListServices();
