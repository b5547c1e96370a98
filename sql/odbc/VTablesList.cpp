#include "sql/odbc/VTablesList.h"

#include <sql.h>
#include <sqlext.h>

#include "sql/odbc/ODBCDiagnostics.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VODBCDatablock.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

sWORD VTablesList::Execute() {
  const short allocated = AllocateStatement();
  if (!SQL_SUCCEEDED(allocated) || !fStatement) return 1;
  const bool wide = fConnection->IsWide();
  short rc = BindColumn(3, wide ? SQL_C_WCHAR : SQL_C_CHAR, wide ? 512 : 256, false);
  if (!SQL_SUCCEEDED(rc)) return 1;
  if (wide) {
    std::u16string type(u"TABLE");
    type.append(64, u'\0');  // the driver manager may read past short texts
    rc = SQLTablesW(fStatement, nullptr, 0, nullptr, 0, nullptr, 0, reinterpret_cast<SQLWCHAR*>(type.data()), 5);
  } else {
    std::string type("TABLE");
    type.append(64, '\0');
    rc = SQLTables(fStatement, nullptr, 0, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(type.data()), 5);
  }
  if (!SQL_SUCCEEDED(rc)) {
    ReportStatementErrors();
    return 1;
  }
  MarkExecuted();
  if (CountResultColumns() > 0) SetEnd(false);
  return 0;
}

VColumnsList::VColumnsList(VODBCConnection* connection, const char* tableName)
    : VODBCRecordSet(connection), fTableName(tableName ? tableName : ""), fHasTableName(tableName != nullptr) {}

sWORD VColumnsList::Execute() {
  const short allocated = AllocateStatement();
  if (!SQL_SUCCEEDED(allocated) || !fStatement) return 1;
  std::string name = fTableName;
  name.append(64, '\0');
  const short rc = ODBCCallWaiting([&] {
    return SQLColumns(fStatement, nullptr, 0, nullptr, 0,
                      fHasTableName ? reinterpret_cast<SQLCHAR*>(name.data()) : nullptr, fHasTableName ? SQLSMALLINT(fTableName.size()) : 0,
                      nullptr, 0);
  });
  if (!SQL_SUCCEEDED(rc)) {
    ReportStatementErrors();
    return 1;
  }
  struct Binding {
    sLONG column;
    sWORD cType;
    sLONG size;
  };
  static constexpr Binding kBindings[] = {{4, SQL_C_CHAR, 256}, {5, SQL_C_SSHORT, 0}, {6, SQL_C_CHAR, 256},
                                          {7, SQL_C_SLONG, 0},  {9, SQL_C_SSHORT, 0}, {11, SQL_C_SSHORT, 0}};
  for (const Binding& b : kBindings)
    if (!SQL_SUCCEEDED(BindColumn(b.column, b.cType, b.size, false))) return 1;
  MarkExecuted();
  SetEnd(CountResultColumns() == 0);
  return 0;
}

void VColumnsList::Load() {
  if (fLoaded) return;
  fLoaded = true;
  if (Execute() != 0) return;
  while (Fetch() == 0 && !IsEndOfData()) {
    VODBCColumnInfo info;
    if (VODBCColumn* c = GetColumn(4)) c->GetString(info.name, 1);
    if (VODBCColumn* c = GetColumn(6)) c->GetString(info.typeName, 1);
    if (VODBCColumn* c = GetColumn(7)) info.columnSize = c->GetBuffer()->GetLong(1);
    if (VODBCColumn* c = GetColumn(9)) info.decimalDigits = c->GetBuffer()->GetShort(1);
    if (VODBCColumn* c = GetColumn(5)) info.dataType = c->GetBuffer()->GetShort(1);
    if (VODBCColumn* c = GetColumn(11)) info.nullable = VString(c->GetBuffer()->GetShort(1) != 0 ? "YES" : "NO");
    fColumnInfos.push_back(std::move(info));
  }
}

sLONG VColumnsList::GetColumnCount() {
  Load();
  return sLONG(fColumnInfos.size());
}

const VODBCColumnInfo* VColumnsList::GetColumnInfo(sWORD index) {
  Load();
  return index >= 1 && size_t(index) <= fColumnInfos.size() ? &fColumnInfos[size_t(index - 1)] : nullptr;
}

void VODBCTableCursor::Start() {
  if (fList && fList->Execute() == 0) fList->Fetch();
}

void VODBCTableCursor::Next() {
  if (fList && fList->IsExecuted()) fList->Fetch();
}

bool VODBCTableCursor::IsEnd() {
  if (!fList) return true;
  if (!fList->IsEndOfData()) return false;
  fList->Close();
  return true;
}

void VODBCTableCursor::GetName(VString& out) {
  out.Clear();
  if (fList) fList->GetTableNameColumn(out);
}
