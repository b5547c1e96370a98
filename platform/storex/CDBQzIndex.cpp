#include "platform/storex/CDBQzIndex.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"

namespace nexa {

std::string CDBQzIndex::GetSQLName() const { return "ix_" + fDef.uuid.ToText(); }

sLONG CDBQzIndex::FindKey(const DBQzValue& value, CDBQzBaseContext* context, const CDBQzSet* within,
                          DBQzValue* outStored, VError& outErr) const {
  outErr = VE_OK;
  if (outStored) *outStored = DBQzValue();
  VRefPtr<CDBQzTable> table = fBase ? fBase->RetainTable(GetTableNumber()) : nullptr;
  VRefPtr<CDBQzField> field = table && !fDef.fields.empty() ? table->RetainField(fDef.fields.front().second) : nullptr;
  if (!field || !context) {
    outErr = MakeDBError(kDBErr_NoSuchIndex);
    return -1;
  }
  DBQzValue key;
  if (!value.ConvertTo(field->GetKind(), key)) {
    outErr = MakeDBError(kDBErr_ValueConversion);
    return -1;
  }
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return -1;
  std::string column = DataColumnName(field->GetNumber());
  std::string condition;
  if (IsStringKind(field->GetKind()))
    condition = fBase->GetCollator().HasWildcard(key.GetString().View()) ? "qz_like(" + column + ", ?1)"
                                                                         : column + " = ?1 COLLATE qz";
  else
    condition = column + " = ?1";
  sqlite3_stmt* stmt =
      connection->Prepare("SELECT rn, " + column + " FROM " + DataTableName(GetTableNumber()) + " WHERE " + condition +
                              " ORDER BY rn",
                          outErr);
  if (!stmt) return -1;
  StStatementReset reset(stmt);
  BindValue(stmt, 1, key);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    sLONG recordNumber = sLONG(sqlite3_column_int64(stmt, 0));
    if (within && !within->Contains(recordNumber)) continue;
    if (outStored) ReadColumn(stmt, 1, field->GetKind(), *outStored);
    return recordNumber;
  }
  if (rc != SQLITE_DONE) outErr = DBQzErrorFromSQLite(rc);
  return -1;
}

VRefPtr<CDBQzSelection> CDBQzIndex::Scan(CDBQzBaseContext* context, bool ascending, VError& outErr) const {
  outErr = VE_OK;
  VRefPtr<CDBQzTable> table = fBase ? fBase->RetainTable(GetTableNumber()) : nullptr;
  if (!table || !context) {
    outErr = MakeDBError(kDBErr_NoSuchIndex);
    return nullptr;
  }
  std::string order;
  for (const auto& [t, f] : fDef.fields) {
    VRefPtr<CDBQzField> field = table->RetainField(f);
    if (!field) continue;
    order += DataColumnName(f) + (IsStringKind(field->GetKind()) ? " COLLATE qz" : "") +
             (ascending ? " ASC, " : " DESC, ");
  }
  DBQzConnection* connection = context->GetConnection(outErr);
  if (!connection) return nullptr;
  sqlite3_stmt* stmt =
      connection->Prepare("SELECT rn FROM " + DataTableName(GetTableNumber()) + " ORDER BY " + order + "rn", outErr);
  if (!stmt) return nullptr;
  StStatementReset reset(stmt);
  std::vector<sLONG> records;
  if ((outErr = CollectRecordNumbers(stmt, records)) != VE_OK) return nullptr;
  VRefPtr<CDBQzSelection> selection = CDBQzSelection::New(GetTableNumber());
  selection->Assign(std::move(records));
  return selection;
}

}  // namespace nexa
