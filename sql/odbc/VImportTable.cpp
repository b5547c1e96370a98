#include "sql/odbc/VImportTable.h"

#include <sql.h>
#include <sqlext.h>

#include <memory>

#include "language/values/ValueCellToolboxValues.h"
#include "platform/fundus/VValue.h"
#include "sql/odbc/ODBCTypeMapping.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"
#include "sql/odbc/VODBCRecordSet.h"
#include "sql/odbc/VTablesList.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

bool QuoteODBCIdentifier(const VString& name, char quote, VString& out) {
  out.Clear();
  if (name.IsEmpty()) return false;
  if (quote == ' ') {
    // The driver quotes nothing: only a plain identifier can go as it is.
    for (sLONG i = 0; i < name.GetLength(); ++i) {
      const nexa::UniChar c = name[i];
      const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (i > 0 && c >= u'0' && c <= u'9');
      if (!plain) return false;
    }
    out = name;
    return true;
  }
  const nexa::UniChar q = nexa::UniChar(static_cast<unsigned char>(quote));
  out.AppendUniChar(q);
  for (sLONG i = 0; i < name.GetLength(); ++i) {
    if (name[i] == 0) return false;  // a zero would end the text the driver reads
    out.AppendUniChar(name[i]);
    if (name[i] == q) out.AppendUniChar(q);
  }
  out.AppendUniChar(q);
  return true;
}

char ODBCQuoteCharOf(VODBCConnection* connection) {
  char quote = 0;
  if (!connection || connection->GetIdentifierQuoteChar(&quote) != 0 || quote == 0) quote = '"';
  return quote;
}

VImportTable::VImportTable(VODBCConnection* connection) : fConnection(connection), fQuote(ODBCQuoteCharOf(connection)) {}

sWORD VImportTable::SetTable(const VString& name) {
  fError = 0;
  fTableName.Clear();
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement) return fError = 1;
  statement->Close();
  if (!QuoteODBCIdentifier(name, fQuote, fTableName)) return fError = 1;
  fStatementText = VString("select * from ");
  fStatementText.AppendString(fTableName);
  fError = statement->Prepare(fStatementText) != 0 ? 1 : 0;
  return fError;
}

sWORD VImportTable::Execute(sLONG) {
  if (fError) return fError;
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement) return fError = 1;
  statement->Close();
  if (statement->Prepare(fStatementText) != 0 || statement->Execute() != 0) fError = 1;
  return fError;
}

sWORD VImportTable::FetchNext() {
  if (fError) return fError;
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement) return fError = 1;
  fError = statement->Fetch();
  return fError;
}

bool VImportTable::IsEnd() const {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  return !statement || statement->IsEndOfData();
}

namespace {

bool IsTextKind(uint8_t kind) {
  return kind == VT_TEXT || kind == VT_STRING || kind == VT_FIXED_STRING || kind == VT_UNITEXT;
}

bool IsConvertibleFromText(uint8_t kind) {
  switch (kind) {
    case VT_REAL: case VT_INTEGER: case VT_LONGINT: case VT_LONG8: case VT_DATE: case VT_TIME: return true;
    default: return false;
  }
}

}  // namespace

sWORD VImportTable::ConvertingCType(sLONG column, uint8_t kind) {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  sWORD sqlType = 0;
  if (kind == VT_UNDEFINED || !statement || !statement->GetColumnSQLType(sWORD(column), sqlType)) return 0;
  // A number or a date read into a text, or a text into a number or a date, is converted by the
  // driver: read in its own type, it would reach the field as no value at all.
  const uint8_t own = SQLTypeToLanguageType(sqlType, true);
  const bool wide = fConnection->IsWide();
  if (own == VT_BOOLEAN && fBooleansAsText.count(column)) return LanguageTypeToCType(wide, VT_TEXT);
  if (IsTextKind(kind) && !IsTextKind(own) && own != VT_PICTURE_OLD && own != VT_BLOB && own != VT_BOOLEAN)
    return LanguageTypeToCType(wide, VT_TEXT);
  if (IsConvertibleFromText(kind) && IsTextKind(own)) return LanguageTypeToCType(wide, kind);
  return 0;
}

sWORD VImportTable::GetFieldValue(sLONG column, ValueCell* cell) {
  if (fError) return fError;
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement || !cell) return fError = 1;
  auto kind = fColumnKinds.find(column);
  const uint8_t wanted = kind != fColumnKinds.end() ? kind->second : uint8_t(VT_UNDEFINED);
  std::unique_ptr<nexa::VValue> value(statement->GetColumnValue(sWORD(column), wanted == 3, ConvertingCType(column, wanted)));
  const uint8_t type = cell->type;
  ClearValueCell(cell);
  if (!value || VValueToValueCell(value.get(), cell) != 0) {
    ClearValueCell(cell);
    InitValueCell(type, 0, cell);
  }
  return 0;
}

sWORD VImportTable::Close() {
  if (VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr) statement->Close();
  fError = 0;
  return 0;
}

VExportTable::VExportTable(VODBCConnection* connection) : fConnection(connection), fQuote(ODBCQuoteCharOf(connection)) {}

sWORD VExportTable::SetTable(const VString& name) {
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement) return 1;
  if (!QuoteODBCIdentifier(name, fQuote, fTableName)) return 1;
  if (statement->IsPrepared()) statement->Close();
  return 0;
}

void VExportTable::AddColumn(sWORD columnIndex, sWORD fieldType, sLONG length) {
  fColumns.push_back({columnIndex, fieldType, fieldType == VT_TEXT ? 32000 : length});
}

sWORD VExportTable::PrepareInsert(VColumnsList* columns) {
  if (fColumns.empty()) return 0;
  VODBCRecordSet* statement = fConnection ? fConnection->GetStatement() : nullptr;
  if (!statement || !columns || fTableName.IsEmpty()) return 1;
  VString text("INSERT INTO ");
  text.AppendString(fTableName).AppendCString(" (");
  for (size_t i = 0; i < fColumns.size(); ++i) {
    const VODBCColumnInfo* info = columns->GetColumnInfo(fColumns[i].index);
    VString quoted;
    if (!info || !QuoteODBCIdentifier(info->name, fQuote, quoted)) return 1;
    if (i > 0) text.AppendCString(", ");
    text.AppendString(quoted);
  }
  text.AppendCString(") VALUES (");
  for (size_t i = 0; i < fColumns.size(); ++i) text.AppendCString(i + 1 < fColumns.size() ? "?, " : "?");
  text.AppendCString(")");
  fStatementText = text;
  statement->Close();
  if (statement->Prepare(text) != 0) return 1;
  const bool wide = fConnection->IsWide();
  for (size_t i = 0; i < fColumns.size(); ++i) {
    const uint8_t type = uint8_t(fColumns[i].fieldType);
    const sWORD sqlType = LanguageTypeToSQLType(wide, type);
    sLONG size = fColumns[i].length;
    if (size == 0) size = ColumnSizeFor(sqlType, type);
    if (statement->BindParameter(sLONG(i + 1), SQL_PARAM_INPUT, LanguageTypeToCType(wide, type), sqlType, size, kBindValue) != 0)
      return 1;
  }
  return 0;
}

sWORD VExportTable::SetValue(sWORD parameter, const ValueCell* cell) {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  VODBCParameter* block = statement ? statement->GetParameter(parameter) : nullptr;
  if (!block) return 1;
  // A bound binary of no bytes is taken by some drivers as the bytes the buffer held before:
  // an empty BLOB goes as NULL, which comes back as an empty BLOB.
  if (cell && cell->type == VT_BLOB && (!cell->u.blob.block || cell->u.blob.size == 0) && block->GetBuffer() &&
      block->GetBuffer()->GetCType() == SQL_C_BINARY) {
    block->GetBuffer()->SetIndicator(1, SQL_NULL_DATA);
    return 0;
  }
  const sWORD set = sWORD(SetBlockFromValueCell(block, cell, 1));
  // Sent as a date, it would be the text "0000-00-00", which reads back as no date or as a wrong
  // one: it goes as NULL, and the next row's date as its date again.
  VODBCVariant* buffer = block->GetBuffer();
  if (set == 0 && buffer && (buffer->GetCType() == SQL_C_DATE || buffer->GetCType() == SQL_C_TYPE_DATE))
    buffer->SetIndicator(1, cell && IsEmptyDateCell(*cell) ? nexa::sLONG8(SQL_NULL_DATA) : nexa::sLONG8(buffer->GetElementSize()));
  return set;
}

sWORD VExportTable::Execute() {
  VODBCRecordSet* statement = fConnection ? fConnection->PeekStatement() : nullptr;
  return statement ? statement->Execute() : 1;
}
