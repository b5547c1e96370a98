#include "sql/odbc/ODBCPassThrough.h"

#include <vector>

#include "language/interpreter/CommandCall.h"
#include "language/values/VDataSource.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "sql/SQLErrors.h"
#include "sql/SQLTextScanning.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"
#include "sql/odbc/ODBCCommands.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/VODBCConnection.h"

using nexa::MakeSQLSError;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

// An item as a reference: "[Table]field" and "Table.field" name a field, anything else a
// variable by its name. Nothing is evaluated.
// The 0-based position of the character; -1 when it is not there.
nexa::sLONG PositionOf(const VString& text, nexa::UniChar c) {
  for (nexa::sLONG i = 0; i < text.GetLength(); ++i)
    if (text[i] == c) return i;
  return -1;
}

VString ReferenceOfItem(const VString& item) {
  if (item.GetLength() > 0 && item[0] == u'[') return item;
  const nexa::sLONG point = PositionOf(item, u'.');
  if (point < 1) return item;
  VString reference("[");
  reference.AppendString(item.GetSubString(1, point)).AppendCString("]");
  reference.AppendString(item.GetSubString(point + 2, item.GetLength() - point - 1));
  return reference;
}

VError ResolveIntoItems(const CommandCall& call, const std::vector<VString>& items,
                        std::vector<VRefPtr<VDataSource>>& outTargets, VString& message) {
  for (const VString& item : items) {
    const VString reference = ReferenceOfItem(item);
    if (reference.GetLength() > 0 && reference[0] == u'[' && PositionOf(reference, u']') < 1)
      return MakeSQLSError(nexa::kSQLSErr_BadReference);
    VSQLReference resolved;
    const VError err = ResolveSQLReference(call, reference, &message, resolved, true);
    if (err != nexa::VE_OK) return err;
    outTargets.push_back(resolved.source);
  }
  return nexa::VE_OK;
}

VError ExecuteOnePassThrough(const CommandCall& call, VString statement, VString& message) {
  std::vector<VString> items;
  ExtractIntoItems(statement, items);
  std::vector<VRefPtr<VDataSource>> targets;
  if (const VError err = ResolveIntoItems(call, items, targets, message); err != nexa::VE_OK) {
    if (!message.IsEmpty()) message.AppendCString(" ");
    message.AppendCString("Failed to extract INTO items.");
    return err;
  }
  ODBCCommands* commands = ODBCCommands::Get(LanguageOfCall(call), false);
  if (!commands || !commands->GetConnection()) {
    ReportODBCCommandError(kODBCErrNoConnection, nullptr);
    SetCallOK(call, false);
    CheckSQLErrors(call.block);
    return nexa::VE_OK;
  }
  std::vector<VDataSource*> raw;
  for (const auto& target : targets) raw.push_back(target.Get());
  commands->Execute(call, statement, raw);
  if (!items.empty() && commands->IsOK()) commands->LoadRows(call, -1);
  commands->CloseStatement();
  SetCallOK(call, commands->IsOK());
  CheckSQLErrors(call.block);
  return nexa::VE_OK;
}

}  // namespace

VError ExecutePassThrough(const CommandCall& call, const VString& text, VString& outMessage) {
  VString rest = text;
  std::vector<VString> statements;
  SplitSQLStatements(rest, statements);
  for (const VString& statement : statements)
    if (const VError err = ExecuteOnePassThrough(call, statement, outMessage); err != nexa::VE_OK) return err;
  return nexa::VE_OK;
}

bool GetODBCStarSource(VDBLanguageContext* context, VString& outName) {
  ODBCCommands* commands = ODBCCommands::Get(context, false);
  if (!commands || !commands->GetStar() || !commands->GetConnection() || !commands->GetConnection()->IsAllocated())
    return false;
  commands->GetConnection()->GetDataSourceName(outName);
  return true;
}
