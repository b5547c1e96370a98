#pragma once
#include <vector>

#include "platform/storex/DBQzDefinitions.h"

namespace nexa {

class CDBQzBase;
class CDBQzBaseContext;
class CDBQzIndex;
class CDBQzRelation;
class CDBQzTable;

// One field of a table. Numbers are 1-based and never reused; the UUID names the field for life.
class CDBQzField : public VRefCountable {
 public:
  sWORD GetNumber() const { return sWORD(fNumber); }
  CDBQzTable* GetTable() const { return fTable; }  // not retained
  sWORD GetTableNumber() const;
  VString GetName() const;
  const DBQzUUID& GetUUID() const { return fDef.uuid; }
  DBQzFieldKind GetKind() const { return fDef.kind; }
  // DB_UUID for an alpha field that holds UUIDs, else the kind.
  sLONG GetSecondaryKind() const { return fDef.storeAsUUID ? sLONG(DB_UUID) : sLONG(fDef.kind); }
  sLONG GetLimitingLength() const { return fDef.limitingLength; }
  // The most characters an alpha field keeps: its limiting length, 255 without one.
  sLONG GetAlphaLimit() const { return fDef.limitingLength > 0 ? fDef.limitingLength : 255; }
  bool IsNeverNull() const { return fDef.neverNull; }
  bool IsUnique() const;  // the field's own flag, or a unique index on it alone
  bool IsAutoSequence() const { return fDef.autoSequence; }
  bool IsStyledText() const { return fDef.styledText; }
  sLONG GetSubtableTableNumber() const { return fDef.subtableTable; }
  sLONG GetStamp() const;  // changes with the field's definition

  bool IsIndexed() const;
  VRefPtr<CDBQzIndex> RetainIndex() const;       // an index whose first field is this one
  bool IsRelationStart() const;
  VRefPtr<CDBQzRelation> RetainRelation() const;  // the relation that starts at this field
  // Every relation that starts or ends at this field.
  std::vector<VRefPtr<CDBQzRelation>> GetRelations() const;

  VRefPtr<DBQzBag> RetainExtraProperties() const;  // a copy; null when the field has none
  VError SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context);
  VError SetName(const VString& name, CDBQzBaseContext* context);
  DBQzFieldDefinition GetDefinition() const;

 private:
  friend class CDBQzBase;
  friend class CDBQzTable;
  CDBQzField(CDBQzTable* table, sLONG number, const DBQzFieldDefinition& def)
      : fTable(table), fNumber(number), fDef(def) {}

  CDBQzTable* fTable;
  sLONG fNumber;
  DBQzFieldDefinition fDef;  // name and extra change under the base's lock
  sLONG fStamp = 1;
};

}  // namespace nexa
