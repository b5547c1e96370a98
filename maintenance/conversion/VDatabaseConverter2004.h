#pragma once
// The definition of a structure of the previous format read out of its legacy resources
// ('PRQZ' main record, 'WNQZ' table names, 'FIQZ' table and subtable definitions, 'TRI2'
// language, 'cmps', '#GRP'), kept for the catalog of the new structure, with the names every
// converted object gets and the registry that gives each one a stable UUID.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzBag.h"
#include "platform/storex/DBQzUUID.h"

// The old structure as the converter reads it: a resource by type and id, big-endian as stored;
// false when there is none.
using VLegacyResourceReader = std::function<bool(nexa::OsType type, nexa::sLONG id, std::vector<nexa::uBYTE>& out)>;

constexpr nexa::sLONG kLegacyTableEntrySize = 14;
constexpr nexa::sLONG kLegacyFieldRecordSize = 66;
constexpr nexa::sLONG kLegacyTableHeaderSize = 30;
constexpr nexa::sWORD kLegacyStructureSignature = 4444;

// One field record of a 'FIQZ' definition.
struct VLegacyFieldDefinition {
  std::string name;  // legacy (Mac) bytes, at most 31
  nexa::uBYTE type = 0;
  nexa::uWORD maxLength = 0;
  nexa::sWORD color = 0;
  nexa::sWORD relatedTable = 0;
  nexa::sWORD relatedField = 0;
  nexa::uWORD choiceList = 0xFFFF;
  nexa::uWORD attributes = 0;  // for a subtable field: the resource id of its definition
  nexa::sWORD word50 = 0;
  nexa::sWORD word52 = 0;
  nexa::sWORD word60 = 0;
  nexa::uWORD relationChoiceField = 0;
  nexa::sWORD relationColor = 0;
  struct VLegacyTableDefinition* subtable = nullptr;  // type 7: the subtable's definition
};

struct VLegacyTableDefinition {
  nexa::sWORD tableNumber = 0;  // the ordinal of a table; 0 for a subtable
  nexa::sWORD resourceID = 0;
  nexa::sWORD triggerMethod = 0;  // the code id of the table's trigger
  nexa::sWORD formList = 0;       // the 'TFQZ' id of the table's forms
  nexa::sWORD top = 0, left = 0, bottom = 0, right = 0;
  std::array<bool, 4> triggers{};  // saving new, saving existing, deleting, loading
  nexa::sWORD color = 0;
  bool invisible = false;
  bool leaveTagOnDelete = false;
  std::vector<VLegacyFieldDefinition> fields;
};

class VDatabaseConverter2004 {
 public:
  VDatabaseConverter2004();
  ~VDatabaseConverter2004();

  bool ReadStructure(const VLegacyResourceReader& structure);
  void Reset();

  nexa::sWORD CountTables() const { return fTableCount; }
  // A table by its number from 1; null for an empty slot.
  const VLegacyTableDefinition* GetTable(nexa::sLONG number) const;
  // Every subtable in the order of their ordinals.
  std::vector<const VLegacyTableDefinition*> GetSubtables() const;
  nexa::sLONG GetLanguage() const { return fLanguage; }
  bool GetCompressFlag() const { return fCompress; }
  const std::vector<nexa::sLONG>& GetTrashedTables() const { return fTrashed; }

  // The registry: a missing key gets a new UUID, which is kept.
  void GetUuid(nexa::sWORD kind, const VLegacyTableDefinition* table, nexa::sWORD element, nexa::DBQzUUID& out);
  void SetUuid(nexa::sWORD kind, nexa::sWORD tableNumber, nexa::sWORD second, nexa::sWORD element, const nexa::DBQzUUID& uuid);
  std::pair<nexa::sWORD, nexa::sWORD> GetTableKey(const VLegacyTableDefinition* table) const;
  nexa::sWORD GetNewTableNumber(const VLegacyTableDefinition* table) const;
  nexa::sWORD GetTableNumberOfResource(nexa::sLONG resourceID) const;

  // Names.
  bool GetTableName(const VLegacyTableDefinition* table, nexa::VString& out) const;
  bool GetFieldName(const VLegacyTableDefinition* table, nexa::sLONG field, nexa::VString& out) const;
  void GetAddedFieldName(const VLegacyTableDefinition* table, nexa::VString& inOut) const;
  bool GetRelationName(const VLegacyTableDefinition* a, nexa::sLONG fieldA, const VLegacyTableDefinition* b,
                       nexa::sLONG fieldB, nexa::sLONG counter, nexa::VString& out) const;
  bool GetSubtableRelationName(const VLegacyTableDefinition* parent, nexa::sLONG field, const VLegacyTableDefinition* subtable,
                               nexa::sLONG counter, bool reverse, nexa::VString& out) const;
  void ListSecondLevelSubtables(std::vector<nexa::VString>& out) const;

  // The catalog description of the new structure (root "base"); null when out of memory.
  nexa::VRefPtr<nexa::DBQzBag> BuildCatalog();
  // Seeds the registry from the catalog of an earlier conversion of the same structure, so that
  // tables, fields and indexes keep their UUIDs; nothing for none.
  void ReuseCatalogIds(const nexa::DBQzBag* catalog);
  const nexa::DBQzUUID& GetBaseUuid() const { return fBaseUuid; }

 private:
  struct SubtableEntry {
    const VLegacyTableDefinition* parent = nullptr;
    nexa::sWORD field = 0;
    nexa::sWORD ordinal = 0;
  };
  const SubtableEntry* FindSubtable(const VLegacyTableDefinition* table) const;
  // Catalog parts (VDatabaseConverter2004Catalog.cpp).
  void AddTableElement(nexa::DBQzBag& base, const VLegacyTableDefinition& table);
  void AddTableRef(nexa::DBQzBag& fieldRef, const VLegacyTableDefinition& table);
  void AddFieldRef(nexa::DBQzBag& parent, const VLegacyTableDefinition& table, nexa::sLONG field);
  void AddAddedFieldRef(nexa::DBQzBag& parent, const VLegacyTableDefinition& subtable);
  void AddIndexes(nexa::DBQzBag& base, const VLegacyTableDefinition& table);
  void AddRelations(nexa::DBQzBag& base, const VLegacyTableDefinition& table, nexa::sLONG& counter);
  bool IsTrashed(const VLegacyTableDefinition& table) const;

  nexa::sWORD fTableCount = 0;
  std::vector<nexa::uBYTE> fMainRecord;
  std::vector<std::unique_ptr<VLegacyTableDefinition>> fTables;     // index = number - 1
  std::vector<std::unique_ptr<VLegacyTableDefinition>> fSubtables;  // by ordinal
  std::map<const VLegacyTableDefinition*, SubtableEntry> fSubtableMap;
  std::vector<nexa::VString> fTableNames;
  std::map<std::array<nexa::sWORD, 4>, nexa::DBQzUUID> fRegistry;
  std::map<nexa::sLONG, nexa::sWORD> fTableNumbers;  // 'FIQZ' id -> new table number
  std::vector<nexa::sLONG> fTrashed;
  bool fCompress = false;
  nexa::sLONG fLanguage = 0;
  nexa::DBQzUUID fBaseUuid;
  std::map<std::string, nexa::sLONG> fAddedFieldPositions;  // UUID text -> position among the fields
};

// The language of a structure from its 'TRI2' value: a Windows language identifier, 0 unknown.
nexa::sLONG LegacyStructureLanguage(nexa::sWORD value);
