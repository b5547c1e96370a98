#pragma once
#include "platform/storex/DBQzDefinitions.h"

namespace nexa {

class CDBQzBase;
class CDBQzBaseContext;
class CDBQzField;
class CDBQzRecord;
class CDBQzSelection;

// A relation from a field of the many table (source) to a field of the one table (destination).
class CDBQzRelation : public VRefCountable {
 public:
  const DBQzUUID& GetUUID() const { return fDef.uuid; }
  VString GetNameNto1() const;
  VString GetName1toN() const;
  sLONG GetSourceTableNumber() const { return fDef.sourceTable; }
  sLONG GetSourceFieldNumber() const { return fDef.sourceField; }
  sLONG GetDestinationTableNumber() const { return fDef.destinationTable; }
  sLONG GetDestinationFieldNumber() const { return fDef.destinationField; }
  VRefPtr<CDBQzField> RetainSourceField() const;
  VRefPtr<CDBQzField> RetainDestinationField() const;
  bool IsAutoLoadNto1() const { return fDef.autoLoadNto1; }
  bool IsAutoLoad1toN() const { return fDef.autoLoad1toN; }
  DBQzIntegrity GetIntegrity() const { return fDef.integrity; }
  DBQzRelationDefinition GetDefinition() const;

  VRefPtr<DBQzBag> RetainExtraProperties() const;
  VError SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context);

  // The one record whose destination field equals the source field of a many record; null
  // without an error when there is none.
  VRefPtr<CDBQzRecord> LoadOne(const CDBQzRecord& many, bool lock, CDBQzBaseContext* context, VError& outErr) const;
  // The many records whose source field equals the destination field of a one record.
  VRefPtr<CDBQzSelection> LoadMany(const CDBQzRecord& one, CDBQzBaseContext* context, VError& outErr) const;
  // The records of the one table related to any record of a selection of the many table, and
  // the reverse.
  VRefPtr<CDBQzSelection> RelateOneSelection(const CDBQzSelection& many, CDBQzBaseContext* context,
                                             VError& outErr) const;
  VRefPtr<CDBQzSelection> RelateManySelection(const CDBQzSelection& one, CDBQzBaseContext* context,
                                              VError& outErr) const;

 private:
  friend class CDBQzBase;
  CDBQzRelation(CDBQzBase* base, const DBQzRelationDefinition& def) : fBase(base), fDef(def) {}

  CDBQzBase* fBase;
  DBQzRelationDefinition fDef;
};

}  // namespace nexa
