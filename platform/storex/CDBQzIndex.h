#pragma once
#include <string>

#include "platform/storex/DBQzDefinitions.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

class CDBQzBase;
class CDBQzBaseContext;
class CDBQzSelection;
class CDBQzSet;

// An index on one or more fields of one table, kept by SQLite as ix_<UUID> on the data table;
// string keys are ordered by the qz collation.
class CDBQzIndex : public VRefCountable {
 public:
  const DBQzUUID& GetUUID() const { return fDef.uuid; }
  VString GetName() const { return fDef.name; }
  VString GetKind() const { return fDef.kind; }
  sLONG GetType() const { return fDef.type; }
  bool IsUnique() const { return fDef.unique; }
  sLONG GetTableNumber() const { return fDef.fields.empty() ? 0 : fDef.fields.front().first; }
  const std::vector<std::pair<sLONG, sLONG>>& GetFields() const { return fDef.fields; }
  DBQzIndexDefinition GetDefinition() const { return fDef; }
  std::string GetSQLName() const;  // "ix_" and the UUID's hexadecimal digits

  // The first record (lowest number) whose first key field equals the value, optionally within
  // a set; -1 when none. outStored receives the stored value.
  sLONG FindKey(const DBQzValue& value, CDBQzBaseContext* context, const CDBQzSet* within, DBQzValue* outStored,
                VError& outErr) const;
  // Every record in the order of the index.
  VRefPtr<CDBQzSelection> Scan(CDBQzBaseContext* context, bool ascending, VError& outErr) const;

 private:
  friend class CDBQzBase;
  CDBQzIndex(CDBQzBase* base, const DBQzIndexDefinition& def) : fBase(base), fDef(def) {}

  CDBQzBase* fBase;
  DBQzIndexDefinition fDef;
};

}  // namespace nexa
