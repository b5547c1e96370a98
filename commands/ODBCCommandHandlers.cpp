// The SQL commands that reach ODBC data sources: the parameters read here, the work done by
// the process's ODBC commands object.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "sql/SQLErrors.h"
#include "sql/odbc/ODBCCommands.h"
#include "sql/odbc/ODBCDataSources.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// Parameters before a trailing "*".
sLONG CountWithoutStar(const CommandCall& call) {
  sLONG n = call.parameterCount;
  if (n > 0 && IsStarParameter(call, n)) --n;
  return n;
}

}  // namespace

// SQL login: source, user, password, all optional (the login dialog without any); "*" last.
void Command_817(CommandCall& call, sLONG) {
  const sLONG count = CountWithoutStar(call);
  VString source, user, password;
  if (count >= 1) GetTextParameter(call, 1, source);
  if (count >= 2) GetTextParameter(call, 2, user);
  if (count >= 3) GetTextParameter(call, 3, password);
  ODBCLoginCommand(call, count > 0, source, user, password, count < call.parameterCount);
}

// Set SQL option: number, value as text or number.
void Command_818(CommandCall& call, sLONG) {
  const sLONG option = GetLongParameter(call, 1);
  VString value;
  if (IsTextValueType(GetParameterType(call, 2)))
    GetTextParameter(call, 2, value);
  else
    value.FromReal(GetRealParameter(call, 2));
  ODBCSetOptionCommand(call, option, value);
}

// Get SQL option: number, variable receiving the value (text, or a number).
void Command_819(CommandCall& call, sLONG) {
  VString value;
  const sLONG option = GetLongParameter(call, 1);
  if (!ODBCGetOptionCommand(call, option, value)) return;
  // A variable without a kind yet takes the option's own: a number, or the character set's name.
  const uint8_t type = GetParameterType(call, 2);
  if (IsTextValueType(type) || (type == VT_UNDEFINED && option == 100))
    SetTextParameter(call, 2, value);
  else
    SetRealParameter(call, 2, value.GetReal());
}

// Execute SQL: the statement, then the variables, arrays or fields receiving its columns.
void Command_820(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  std::vector<VDataSource*> targets;
  for (sLONG n = 2; n <= call.parameterCount; ++n) targets.push_back(GetParameterDataSource(call, n, false));
  ODBCExecuteCommand(call, text, targets);
  for (VDataSource* target : targets)
    if (target) target->Release();
}

void Command_821(CommandCall& call, sLONG) { SetBooleanResult(call, ODBCEndOfSelectionCommand(call)); }

// Load SQL records: rows to load (1 without; -1 all).
void Command_822(CommandCall& call, sLONG) {
  const bool hasCount = call.parameterCount >= 1;
  ODBCLoadRecordsCommand(call, hasCount, hasCount ? GetLongParameter(call, 1) : 1);
}

// Set SQL parameter: a variable or field, its direction (1 in, 2 in and out, 4 out).
void Command_823(CommandCall& call, sLONG) {
  VDataSource* target = GetParameterDataSource(call, 1, false);
  ODBCDeclareParameterCommand(call, target, call.parameterCount >= 2 ? GetLongParameter(call, 2) : 1);
  if (target) target->Release();
}

void Command_824(CommandCall& call, sLONG) { ODBCCancelLoadCommand(call); }

// SQL error details: code (9900 when the source reported something), message, SQLSTATE, native code.
void Command_825(CommandCall& call, sLONG) {
  const ODBCErrorDetails details = ODBCErrorDetailsCommand(call);
  SetLongParameter(call, 1, details.code);
  SetTextParameter(call, 2, details.message);
  SetTextParameter(call, 3, details.state);
  SetLongParameter(call, 4, details.native);
}

void Command_872(CommandCall& call, sLONG) { ODBCLogoutCommand(call); }

void Command_990(CommandCall& call, sLONG) { SetTextResult(call, CurrentDataSourceCommand(call)); }

// ODBC data sources: kind (1 user, 2 system, else both), the names' and the descriptions' arrays.
void Command_989(CommandCall& call, sLONG) {
  std::vector<VString> names, descriptions;
  if (!SetTextArrayParameter(call, 2, names) || !SetTextArrayParameter(call, 3, descriptions)) {
    SetCallOK(call, false);
    return;
  }
  const bool listed = ListODBCDataSources(GetLongParameter(call, 1), names, descriptions);
  SetCallOK(call, listed && SetTextArrayParameter(call, 2, names) && SetTextArrayParameter(call, 3, descriptions));
}

// Use SQL source: data source, user and password (both optional).
void Command_959(CommandCall& call, sLONG) {
  VString source, user, password;
  GetTextParameter(call, 1, source);
  if (call.parameterCount >= 2) GetTextParameter(call, 2, user);
  if (call.parameterCount >= 3) GetTextParameter(call, 3, password);
  UseSQLSourceCommand(call, source, user, password);
}

void Command_960(CommandCall& call, sLONG) { CloseSQLSourceCommand(call); }
