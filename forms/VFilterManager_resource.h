#pragma once
// A database's named entry filters and display formats: one ordered list of (name, value)
// entries that forms, list boxes and commands name with "|name" where a filter or a format is
// expected. Stored as the structure resource 'STQZ' 0, a value bag with one "filters" element
// per entry ("name" and "value" attributes).
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VValueBag;
}
class VQzDatabase;

constexpr nexa::OsType kResType_Filters = nexa::MakeOsType('S', 'T', 'Q', 'Z');

class VFilter : public nexa::VRefCountable {
 public:
  VFilter(const nexa::VString& name, const nexa::VString& value) : fName(name), fValue(value) {}
  const nexa::VString& GetName() const { return fName; }
  const nexa::VString& GetValue() const { return fValue; }
  void SaveToBag(nexa::VValueBag& bag) const;

 private:
  nexa::VString fName;
  nexa::VString fValue;
};

// An entry from a bag's "name" and "value" (empty when absent); the caller releases it.
VFilter* NewFilterFromBag(const nexa::VValueBag& bag);

// Names compare as the language compares texts (case and diacritics ignored); a lookup by name
// finds the first entry of that name; indexes go from 1.
class VFilterManager : public nexa::VObject {
 public:
  ~VFilterManager() override;
  virtual VQzDatabase* GetDatabase() const = 0;
  virtual bool Reload() = 0;

  nexa::sLONG GetCount() const { return nexa::sLONG(fFilters.size()); }
  // Retained; null outside 1..count.
  VFilter* RetainFilterAt(nexa::sLONG index) const;
  // Outside 1..count the name is cleared and the answer false.
  bool GetFilterName(nexa::sLONG index, nexa::VString& outName) const;
  // 0 when no entry has the name.
  nexa::sLONG GetFilterIndex(const nexa::VString& name) const;
  VFilter* RetainFilterByName(const nexa::VString& name) const;
  // False, the value untouched, when no entry has the name.
  bool GetFilterValue(const nexa::VString& name, nexa::VString& outValue) const;

  // The list's new count; a name already used is not checked.
  nexa::sLONG AddFilter(VFilter* filter);
  nexa::sLONG AddNewFilter(const nexa::VString& name, const nexa::VString& value);
  // A copy named after the source with the copy word (" - copy ", then " - copy 1"...); -1 when
  // no entry has the name.
  nexa::sLONG DuplicateFilter(const nexa::VString& name);
  // Removes the first entry of the old name, then appends the new entry: a changed entry goes
  // to the end.
  nexa::sLONG ReplaceFilter(const nexa::VString& oldName, const nexa::VString& name, const nexa::VString& value);
  void RemoveFilter(const nexa::VString& name);
  // A new entry with the default name (numbered when taken) and value, retained for the caller.
  VFilter* CreateDefaultFilter();

  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromBag(const nexa::VValueBag& bag);
  // The table of a database of the previous format: a 16-bit count, then records of 114 bytes
  // (a name of at most 31 and a value of at most 81 Mac characters, each length-prefixed).
  // False for a null block or one too short for its count; records are appended.
  bool ImportLegacyTable(const nexa::uBYTE* block, size_t size);

 protected:
  void Clear();
  std::vector<VFilter*> fFilters;  // each retained
};

class VFilterManager_resource : public VFilterManager {
 public:
  // The database is not owned; null for a list of no database (conversions).
  explicit VFilterManager_resource(VQzDatabase* database) : fDatabase(database) {}
  explicit VFilterManager_resource(VQzDatabase& database) : fDatabase(&database) {}

  VQzDatabase* GetDatabase() const override { return fDatabase; }
  // Only a database opened from a server reloads its list; a local one answers false.
  bool Reload() override;
  // Appends the stored entries: true without a stored list, false when it cannot be read.
  bool Load();
  // Stores the list; false without a database or when the store fails.
  bool Save();

 private:
  VQzDatabase* fDatabase;
};

// The list of a database, loaded except for the internal dialog database.
VFilterManager_resource* NewFilterManagerForDatabase(VQzDatabase* database);

// A copy of a database's list at one moment: changes to the list do not reach it.
class VFilterIterator : public nexa::VObject {
 public:
  explicit VFilterIterator(const VFilterManager* manager);
  ~VFilterIterator() override;
  // Retained; null at the end.
  VFilter* GetCurrent() const;
  void Next() { ++fPosition; }

 private:
  std::vector<VFilter*> fSnapshot;
  size_t fPosition = 0;
};
