#include "platform/storex/CDBQzRelation.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

namespace {

std::string Collate(const CDBQzField& field) { return IsStringKind(field.GetKind()) ? " COLLATE qz" : ""; }

// Both fields of the relation, and a context to work in; false otherwise, the error set.
bool RetainEnds(const CDBQzRelation& relation, const CDBQzBaseContext* context, VRefPtr<CDBQzField>& source,
                VRefPtr<CDBQzField>& destination, VError& outErr) {
  source = relation.RetainSourceField();
  destination = relation.RetainDestinationField();
  if (source && destination && context) return true;
  outErr = MakeDBError(kDBErr_NoSuchRelation);
  return false;
}

}  // namespace

VString CDBQzRelation::GetNameNto1() const {
  if (!fBase) return fDef.nameNto1;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fDef.nameNto1;
}

VString CDBQzRelation::GetName1toN() const {
  if (!fBase) return fDef.name1toN;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  return fDef.name1toN;
}

VRefPtr<CDBQzField> CDBQzRelation::RetainSourceField() const {
  VRefPtr<CDBQzTable> table = fBase ? fBase->RetainTable(fDef.sourceTable) : nullptr;
  return table ? table->RetainField(fDef.sourceField) : nullptr;
}

VRefPtr<CDBQzField> CDBQzRelation::RetainDestinationField() const {
  VRefPtr<CDBQzTable> table = fBase ? fBase->RetainTable(fDef.destinationTable) : nullptr;
  return table ? table->RetainField(fDef.destinationField) : nullptr;
}

DBQzRelationDefinition CDBQzRelation::GetDefinition() const {
  if (!fBase) return fDef;
  std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
  DBQzRelationDefinition def = fDef;
  if (def.extra) def.extra = def.extra->Clone();
  return def;
}

VRefPtr<DBQzBag> CDBQzRelation::RetainExtraProperties() const { return GetDefinition().extra; }

VError CDBQzRelation::SetExtraProperties(const DBQzBag* bag, CDBQzBaseContext* context) {
  return fBase ? fBase->SetRelationExtra(*this, bag, context) : MakeDBError(kDBErr_BaseClosed);
}

VRefPtr<CDBQzRecord> CDBQzRelation::LoadOne(const CDBQzRecord& many, bool lock, CDBQzBaseContext* context,
                                            VError& outErr) const {
  outErr = VE_OK;
  VRefPtr<CDBQzField> source, destination;
  if (!RetainEnds(*this, context, source, destination, outErr)) return nullptr;
  const DBQzValue* key = many.GetFieldValue(fDef.sourceField);
  if (!key || key->IsEmpty()) return nullptr;
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  sqlite3_stmt* stmt = connection->Prepare("SELECT rn FROM " + DataTableName(fDef.destinationTable) + " WHERE " +
                                               DataColumnName(fDef.destinationField) + " = ?1" + Collate(*destination) +
                                               " ORDER BY rn LIMIT 1",
                                           outErr);
  if (!stmt) return nullptr;
  sLONG recordNumber = -1;
  {
    StStatementReset reset(stmt);
    BindValue(stmt, 1, *key);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) recordNumber = sLONG(sqlite3_column_int64(stmt, 0));
    else if (rc != SQLITE_DONE) outErr = DBQzErrorFromSQLite(rc);
  }
  if (recordNumber < 0) return nullptr;
  return destination->GetTable()->LoadRecord(recordNumber, lock, context, outErr);
}

VRefPtr<CDBQzSelection> CDBQzRelation::LoadMany(const CDBQzRecord& one, CDBQzBaseContext* context,
                                                VError& outErr) const {
  outErr = VE_OK;
  VRefPtr<CDBQzField> source, destination;
  if (!RetainEnds(*this, context, source, destination, outErr)) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(fDef.sourceTable);
  const DBQzValue* key = one.GetFieldValue(fDef.destinationField);
  if (!key || key->IsEmpty()) return selection;
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  sqlite3_stmt* stmt = connection->Prepare("SELECT rn FROM " + DataTableName(fDef.sourceTable) + " WHERE " +
                                               DataColumnName(fDef.sourceField) + " = ?1" + Collate(*source) +
                                               " ORDER BY rn",
                                           outErr);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  BindValue(stmt, 1, *key);
  std::vector<sLONG> records;
  if ((outErr = CollectRecordNumbers(stmt, records)) != VE_OK) return nullptr;
  selection->Assign(std::move(records));
  return selection;
}

// The records of one end whose field value appears in the records of a selection of the other end.
static VRefPtr<CDBQzSelection> RelateSelection(const CDBQzRelation& relation, const CDBQzSelection& from,
                                               bool towardsOne, CDBQzBaseContext* context, VError& outErr) {
  outErr = VE_OK;
  VRefPtr<CDBQzField> source = relation.RetainSourceField(), destination = relation.RetainDestinationField();
  VRefPtr<CDBQzField> target = towardsOne ? destination : source, origin = towardsOne ? source : destination;
  if (!source || !destination || !context || from.GetTableNumber() != origin->GetTableNumber()) {
    outErr = MakeDBError(kDBErr_InvalidArgument);
    return nullptr;
  }
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  VRefPtr<CDBQzSet> set = from.ToSet();
  sqlite3_stmt* stmt = connection->Prepare(
      "SELECT rn FROM " + DataTableName(target->GetTableNumber()) + " WHERE " + DataColumnName(target->GetNumber()) +
          Collate(*target) + " IN (SELECT " + DataColumnName(origin->GetNumber()) + " FROM " +
          DataTableName(origin->GetTableNumber()) + " WHERE qz_inset(?1, rn)) ORDER BY rn",
      outErr);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  sqlite3_bind_pointer(stmt, 1, set.Get(), kSetPointerType, nullptr);
  std::vector<sLONG> records;
  if ((outErr = CollectRecordNumbers(stmt, records)) != VE_OK) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(target->GetTableNumber());
  selection->Assign(std::move(records));
  return selection;
}

VRefPtr<CDBQzSelection> CDBQzRelation::RelateOneSelection(const CDBQzSelection& many, CDBQzBaseContext* context,
                                                           VError& outErr) const {
  return RelateSelection(*this, many, true, context, outErr);
}

VRefPtr<CDBQzSelection> CDBQzRelation::RelateManySelection(const CDBQzSelection& one, CDBQzBaseContext* context,
                                                            VError& outErr) const {
  return RelateSelection(*this, one, false, context, outErr);
}

}  // namespace nexa
