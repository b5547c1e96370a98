#pragma once
// The virtual structure: the tables and fields an application shows under titles of its own,
// in its own order, with the others hidden. The host database holds two (index 0 for the
// dialogs and editors, 1 for names written as language text); the title commands fill them.
//
// While table titles are set (the structure is defined) a table without an entry is hidden.
// A table whose field titles are set shows only the listed fields, in list order.
#include <vector>

#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VQzDatabase;

// Field titles of one table: (field number, title) in display order.
class VectorOfStVirtualField : public nexa::VRefCountable {
 public:
  struct Entry {
    nexa::uWORD field;
    nexa::VString title;
  };

  void Append(nexa::uWORD field, const nexa::VString& title) { fEntries.push_back({field, title}); }
  nexa::sLONG Count() const { return nexa::sLONG(fEntries.size()); }
  // 1-based; null outside.
  const Entry* GetAt(nexa::sLONG position) const;
  const Entry* Find(nexa::sLONG field) const;

 private:
  std::vector<Entry> fEntries;
};

// One table of a virtual structure; entries are replaced, never changed.
class VVirtualTable : public nexa::VRefCountable {
 public:
  // The proxy is not retained (proxies live as long as their database); the list is.
  VVirtualTable(VDBQzTableProxy* table, const nexa::VString& title, VectorOfStVirtualField* fields = nullptr);

  VDBQzTableProxy* GetTable() const { return fTable; }
  const nexa::VString& GetTitle() const { return fTitle; }
  VectorOfStVirtualField* GetFields() const { return fFields.Get(); }
  // The title, or the table's own name when the title is empty.
  void GetName(nexa::VString& out) const;
  // Without field list the field's own name; with one the title listed for it, empty when the
  // field is not listed.
  void GetFieldName(nexa::sLONG field, nexa::VString& out) const;
  bool ContainsField(nexa::sLONG field) const;
  // Without field list the table's own field names; with one the first title that matches.
  nexa::sLONG FindFieldNumber(const nexa::VString& name) const;
  bool TitleMatches(const nexa::VString& name) const { return fTitle.EqualToSameKind_Like(name, false); }

 private:
  VDBQzTableProxy* fTable;
  nexa::VString fTitle;
  nexa::VRefPtr<VectorOfStVirtualField> fFields;
};

struct VVirtualTableTitle {
  VDBQzTableProxy* table;
  nexa::VString title;
};

class VVirtualStructure : public nexa::VObject {
 public:
  VVirtualStructure() = default;
  VVirtualStructure(const VVirtualStructure&) = delete;
  VVirtualStructure& operator=(const VVirtualStructure&) = delete;

  bool IsDefined() const { return fDefined || !fEntries.empty(); }
  bool IsMarkedDefined() const { return fDefined; }
  nexa::sLONG CountEntries() const { return nexa::sLONG(fEntries.size()); }
  // 1-based; null outside.
  nexa::VRefPtr<VVirtualTable> RetainEntryAt(nexa::sLONG position) const;
  nexa::VRefPtr<VVirtualTable> RetainEntry(const VDBQzTableProxy* table) const;

  // The entry's name; without entry empty while defined, else the table's own name.
  void GetTableName(const VDBQzTableProxy* table, nexa::VString& out) const;
  // Through the entry; without entry empty while defined, else the field's own name.
  void GetFieldName(const VDBQzTableProxy* table, nexa::sLONG field, nexa::VString& out) const;

  // Table number of the name (a like-comparison, diacritics aside): while defined only an entry's
  // title answers (an empty title is not found by the table's own name); else the database's own
  // names. 0 when none.
  nexa::sLONG FindTableNumber(const nexa::VString& name, VQzDatabase* database = nullptr) const;
  // Through the table's entry; without one 0 while defined, else the table's own field names.
  nexa::sLONG FindFieldNumber(const VDBQzTableProxy* table, const nexa::VString& name) const;
  // Through the table's entry; without one false while defined, else whether the field exists.
  bool ContainsField(const VDBQzTableProxy* table, nexa::sLONG field) const;
  // Not for a null, invisible or trashed table nor, while defined, one without entry; with
  // `needVisibleField`, only when the structure shows a visible field of it.
  bool IsTableShown(const VDBQzTableProxy* table, bool needVisibleField) const;

  // New entries in the list's order, each keeping the field list its table had; tables left out
  // lose their entries. Marks the structure defined. False (nothing changed) without memory.
  bool SetTableTitles(const std::vector<VVirtualTableTitle>& titles);
  // The table's entry gets the list (its displayed name kept as title); a table without entry
  // gets a new one with an empty title at the end. False (nothing changed) without memory.
  bool SetFieldTitles(VDBQzTableProxy* table, VectorOfStVirtualField* fields);

 private:
  bool fDefined = false;
  std::vector<nexa::VRefPtr<VVirtualTable>> fEntries;
};

// The tables of a defined structure in entry order; otherwise those of the database (the current
// one when none is given) in number order.
class VVirtualTableIterator : public nexa::VObject {
 public:
  explicit VVirtualTableIterator(const VVirtualStructure* structure, VQzDatabase* database = nullptr);
  // False at the end.
  bool Next();
  VDBQzTableProxy* GetTable() const { return fTable; }  // null before the first and at the end

 private:
  const VVirtualStructure* fStructure;
  VQzDatabase* fDatabase;
  bool fUseEntries;
  nexa::sLONG fPosition = 0;
  VDBQzTableProxy* fTable = nullptr;
};

// The fields of a table as a structure shows them (its own fields when none is given).
class VVirtualFieldIterator : public nexa::VObject {
 public:
  VVirtualFieldIterator(VDBQzTableProxy* table, const VVirtualStructure* structure);
  // False at the end.
  bool Next();
  nexa::sLONG GetField() const { return fField; }  // 0 before the first and at the end

 private:
  VDBQzTableProxy* fTable;
  nexa::VRefPtr<VVirtualTable> fEntry;
  bool fListsNothing = false;
  nexa::sLONG fPosition = 0;
  nexa::sLONG fField = 0;
};

// "[table]", for a subtable "[parent]field of the parent that holds it"; then, for a field, "'"
// after a subtable and the field's name. Names through the structure when one is given.
void GetVirtualTableReferenceText(const VDBQzTableProxy* table, nexa::VString& out, const VVirtualStructure* structure);
void GetVirtualFieldReferenceText(const VDBQzTableProxy* table, nexa::sLONG field, nexa::VString& out,
                                  const VVirtualStructure* structure);

// The tables, in the order of structure 0 when asked (else in number order): all of them for the
// design process (`designProcess`), else only those visible and not in the trash.
void CollectVisibleTables(std::vector<VDBQzTableProxy*>& out, bool useVirtualStructure, bool designProcess,
                          VQzDatabase* database = nullptr);
void CollectVisibleTableNumbers(std::vector<nexa::sLONG>& out, bool useVirtualStructure, bool designProcess,
                                VQzDatabase* database = nullptr);
// The table's fields the same way: all for the design process, else the visible ones.
void CollectVisibleFieldNumbers(VDBQzTableProxy* table, std::vector<nexa::sLONG>& out, bool useVirtualStructure,
                                bool designProcess);

// The database's structure of that index (made on first use); null when it has none.
VVirtualStructure* GetDatabaseVirtualStructure(VQzDatabase* database, nexa::sLONG index);
// Lets database objects make their virtual structures; done on first use by the function above.
void InstallVirtualStructureServices();
