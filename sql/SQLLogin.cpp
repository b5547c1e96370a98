#include "sql/SQLLogin.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_odbc.h"
#include "sql/EmbeddedSQL.h"
#include "sql/SQLErrors.h"
#include "sql/SQLServerConnection.h"
#include "sql/SQLServerControl.h"
#include "sql/SQLValues.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"

using nexa::MakeSQLSError;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VODBC_SQL_BindingsForExecute* LoginOf(const CommandCall& call) {
  VSQLProcessState* state = VSQLProcessState::Get(LanguageOfCall(call), false);
  return state ? state->fLogin.get() : nullptr;
}

nexa::CDBQzBaseContext* LoginEngineContextOf(const CommandCall& call) {
  VDBLanguageContext* context = LanguageOfCall(call);
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetEngineContext() : nullptr;
}

// Reports the failure of a command on the login (kept as its last error when given); OK = 0.
void Fail(const CommandCall& call, VODBC_SQL_BindingsForExecute* login, VError error, const char* text,
          const VString& detail = VString()) {
  VString message(text);
  if (!detail.IsEmpty()) {
    if (!message.IsEmpty()) message.AppendCString(" ");
    message.AppendString(detail);
  }
  ReportEngineSQLError(call.block, kSQLErrGeneric, error, login, &message);
  SetCallOK(call, false);
}

// The checks before every command on a statement: no error left over, a statement executed.
bool CheckStatement(const CommandCall& call, VODBC_SQL_BindingsForExecute& login, bool executed) {
  if (login.fLastError != 0) {
    Fail(call, &login, MakeSQLSError(nexa::kSQLSErr_PreviousError), "Could not recover from previous errors.");
    return false;
  }
  if (executed && login.fRowCount < 0) {
    Fail(call, &login, MakeSQLSError(nexa::kSQLSErr_NotExecuted), "Statement has not been executed yet.");
    return false;
  }
  return true;
}

// The targets of command 820 into the login: variables (all arrays or none), or fields of one
// table. A pointer stands for what it points to.
VError BindTargets(const CommandCall& call, VODBC_SQL_BindingsForExecute& login,
                   const std::vector<VDataSource*>& targets) {
  bool arrays = false, scalars = false;
  for (VDataSource* target : targets) {
    if (!target) return MakeSQLSError(nexa::kSQLSErr_NotAVariable);
    VRefPtr<VDataSource> resolved(target);
    if (target->GetValueType(nullptr) == VT_POINTER) {
      VariableReference reference;
      VDataSource* pointed =
          target->GetPointer(&reference) == 0 ? NewFieldOrVariableDataSource(LanguageOfCall(call), &reference) : nullptr;
      if (!pointed) return MakeSQLSError(nexa::kSQLSErr_BadPointer);
      resolved = VRefPtr<VDataSource>::Adopt(pointed);
      if (resolved->GetValueType(nullptr) == VT_POINTER) return MakeSQLSError(nexa::kSQLSErr_BadPointer);
    }
    if (auto* field = dynamic_cast<VDataSource_field*>(resolved.Get())) {
      const sLONG table = field->GetTableContext() ? field->GetTableContext()->GetTableNumber() : -1;
      if (table < 1 || (login.fOutputTable != -1 && login.fOutputTable != table))
        return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
      login.fOutputTable = table;
      login.fOutputFields.push_back(field->GetField());
      continue;
    }
    (IsSQLArrayType(resolved->GetValueType(nullptr)) ? arrays : scalars) = true;
    login.fOutputs.push_back(resolved);
  }
  if ((arrays && scalars) || (login.fOutputTable != -1 && !login.fOutputs.empty()))
    return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
  login.fTargetsAreArrays = arrays;
  return nexa::VE_OK;
}

// The statement on this application's SQL server, in the login's session: once per input row,
// an EXECUTE IMMEDIATE giving way to its text's statements. The result is the last one's.
VError ExecuteLocally(const CommandCall& call, nexa::VSQLServer& server, VODBC_SQL_BindingsForExecute& login,
                      const VString& text, VString& message) {
  sLONG count = 0, start = -1, end = -1;
  VError err = server.ParseText(login.fSessionID, text, count, message, start, end);
  if (err != nexa::VE_OK) return err;
  for (sLONG i = 0, chain = 0; i < count; ++i) {
    sLONG kind = 0;
    std::vector<VString> inputs, outputs;
    if ((err = server.GetStatement(login.fSessionID, i, kind, inputs, outputs)) != nexa::VE_OK) return err;
    if (kind == nexa::kSQLKindExecuteImmediate) {
      if (++chain > 32) return MakeSQLSError(nexa::kSQLSErr_Execution);
      sLONG added = 0;
      if ((err = ExecuteImmediate(call, server, login.fSessionID, i, inputs, added, message, start, end, nullptr)) !=
          nexa::VE_OK)
        return err;
      count += added - 1;
      --i;
      continue;
    }
    chain = 0;
    VODBC_SQL_BindingsForExecute in(LanguageOfCall(call));
    if (!inputs.empty() && (err = CheckReferences(call, kind, inputs, in, -1, &message, nullptr, false)) != nexa::VE_OK)
      return err;
    if ((err = RunStatementRows(call, server, login.fSessionID, i, in, inputs, message, nullptr)) != nexa::VE_OK)
      return err;
    RefreshWrittenRecords(call, server.RetainResult(login.fSessionID).Get());
  }
  login.fResult = server.RetainResult(login.fSessionID);
  return nexa::VE_OK;
}

// The statement on another application's SQL server: once per input row, with the values of
// its references by name.
VError ExecuteRemotely(const CommandCall& call, VODBC_SQL_BindingsForExecute& login,
                       const nexa::VSQLStatement& statement, VString& message) {
  VODBC_SQL_BindingsForExecute in(LanguageOfCall(call));
  VError err = nexa::VE_OK;
  if (!statement.inputs.empty() &&
      (err = CheckReferences(call, statement.kind, statement.inputs, in, -1, &message, nullptr, false)) != nexa::VE_OK)
    return err;
  VRefPtr<nexa::VSQLResult> result;
  err = ForEachInputRow(call, in, statement.inputs, nullptr, [&](std::vector<std::unique_ptr<nexa::VValue>>& values) {
    nexa::SQLNamedValues named;
    for (size_t i = 0; i < values.size() && i < statement.inputs.size(); ++i)
      named.emplace_back(statement.inputs[i], values[i].get());
    return login.fRemoteConnection->Execute(statement.text, named, result, message);
  });
  login.fResult = result;
  return err;
}

}  // namespace

bool HasSQLLogin(const CommandCall& call) { return LoginOf(call) && nexa::VSQLServer::RetainComponent(); }

bool SQLLogin(const CommandCall& call, const VString& source, const VString& user, const VString& password, bool star,
              sLONG timeoutMs) {
  VString upper = source;
  upper.ToUpperCase();
  const bool local = upper == VString(";DBQZ_SQL_LOCAL;");
  if (!local && !IsRemoteSourceName(upper)) return false;
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  if (!server) {
    Fail(call, nullptr, MakeSQLSError(nexa::kSQLSErr_NotSpecified), "DBQZ SQL server is not available");
    return true;
  }
  VDBLanguageContext* context = LanguageOfCall(call);
  VSQLProcessState* state = VSQLProcessState::Get(context, true);
  if (!state) {
    Fail(call, nullptr, MakeSQLSError(nexa::kSQLSErr_NotSpecified), "DBQZ SQL server is not available");
    return true;
  }
  if (state->fLogin) {
    Fail(call, state->fLogin.get(), MakeSQLSError(nexa::kSQLSErr_AlreadyLoggedIn), "Already logged in.");
    return true;
  }
  auto login = std::make_unique<VODBC_SQL_BindingsForExecute>(context);
  login->fSourceName = upper;
  login->fStar = star;
  login->fBlockDefault = star && !local;

  VError err = nexa::VE_OK;
  VString detail, failure;
  if (local) {
    // Without a name the process's own access; a name must pass as for the server's clients.
    sLONG userID = 0;
    if (!user.IsEmpty() && !CheckApplicationSQLUser(user, password, userID)) {
      err = MakeSQLSError(nexa::kSQLSErr_Authentication);
      detail = "the user name or the password is refused";
    } else {
      err = server->CreateSession(LoginEngineContextOf(call), userID, login->fSessionID);
    }
    if (err != nexa::VE_OK) failure = "Failed to create SQL Server session.";
  } else {
    login->fRemoteConnection = ConnectSQLServer(call, source, user, password, timeoutMs, err, detail);
    if (!login->fRemoteConnection) {
      if (err == nexa::VE_OK) err = MakeSQLSError(nexa::kSQLSErr_NoRemoteServer);
      failure = "Failed to connect to the remote server.";
    }
    login->fRemote = true;
  }
  if (err != nexa::VE_OK) {
    // The cause first, on the error stack; then the login's own error, which the method sees.
    if (detail.IsEmpty()) detail = failure;
    ReportError(call.block, new VErrorQz_odbc(err, kSQLErrGeneric, detail, VString("Generic SQL error")), false);
    CloseServerSession(login->fSessionID);
    Fail(call, nullptr, nexa::MakeVError(nexa::kCOMPONENT_SQCO, nexa::kSQCOErr_Login), "", failure);
    return true;
  }
  state->fLogin = std::move(login);
  SetCallOK(call, true);
  return true;
}

bool LogoutSQLSession(const CommandCall& call) {
  VSQLProcessState* state = VSQLProcessState::Get(LanguageOfCall(call), false);
  if (!state || !state->fLogin) return false;
  std::unique_ptr<VODBC_SQL_BindingsForExecute> login = std::move(state->fLogin);
  // A block running on the login's connection loses it with the login.
  if (state->fBlockSession && login->fRemoteConnection &&
      state->fBlockSession->GetLoginConnection() == login->fRemoteConnection.get())
    state->fBlockSession->SetLoginConnection(nullptr);
  CloseServerSession(login->fSessionID);
  SetCallOK(call, true);
  return true;
}

void ExecuteOnSQLLogin(const CommandCall& call, const VString& text, const std::vector<VDataSource*>& targets) {
  VODBC_SQL_BindingsForExecute* login = LoginOf(call);
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  if (!login || !server || !CheckStatement(call, *login, false)) return;
  // A statement whose rows were all loaded is over; one with rows left holds the login.
  if (login->fRowCount >= 0 && !login->IsEndOfSelection()) {
    Fail(call, login, MakeSQLSError(nexa::kSQLSErr_StatementOpen), "Statement already opened.");
    return;
  }
  login->Clear();
  VError err = BindTargets(call, *login, targets);
  if (err != nexa::VE_OK) {
    login->Clear();
    Fail(call, login, err, "Validation of execution binds failed.");
    return;
  }
  std::vector<nexa::VSQLStatement> statements;
  VString message;
  sLONG start = -1, end = -1;
  if ((err = nexa::ParseSQLText(text, statements, message, start, end)) != nexa::VE_OK) {
    login->Clear();
    Fail(call, login, err, "", message);
    return;
  }
  if (statements.size() != 1) {
    login->Clear();
    Fail(call, login, MakeSQLSError(nexa::kSQLSErr_OneStatement), "Only one command at a time can be executed.");
    return;
  }
  const nexa::VSQLStatement& statement = statements.front();
  if (!statement.outputs.empty()) {
    if (login->fOutputTable != -1) {
      login->Clear();
      Fail(call, login, MakeSQLSError(nexa::kSQLSErr_IntoWithColumns),
           "Column references are not allowed as output parameters if INTO clause is present.");
      return;
    }
    // Without targets of its own the command delivers to the statement's INTO references.
    if (targets.empty()) {
      VODBC_SQL_BindingsForExecute out(LanguageOfCall(call));
      err = CheckReferences(call, statement.kind, statement.outputs, out, -1, &message, nullptr, true);
      if (err == nexa::VE_OK)
        err = PrepareOutputBindings(*login, statement.outputs, out.fInputTable, call, out.fArraySize >= 0);
      if (err != nexa::VE_OK) {
        login->Clear();
        Fail(call, login, err, "Validation of execution binds failed.", message);
        return;
      }
    }
  }
  err = login->fRemoteConnection ? ExecuteRemotely(call, *login, statement, message)
                                 : ExecuteLocally(call, *server, *login, text, message);
  if (err != nexa::VE_OK) {
    login->Clear();
    Fail(call, login, err, "", message.IsEmpty() ? VString("Execution failed.") : message);
    return;
  }
  login->fRowCount = login->fResult ? login->fResult->GetRowCount() : 0;
  login->fColumnCount = login->fResult ? login->fResult->GetColumnCount() : 0;
  login->fCurrentRow = -1;
  SetCallOK(call, true);
}

void LoadRecordsOnSQLLogin(const CommandCall& call, sLONG rows) {
  VODBC_SQL_BindingsForExecute* login = LoginOf(call);
  if (!login || !CheckStatement(call, *login, true)) return;
  if (rows == 0 || (login->fOutputs.empty() && login->fOutputTable == -1)) {
    SetCallOK(call, true);
    return;
  }
  if (login->IsEndOfSelection() || !login->fResult) {
    Fail(call, login, MakeSQLSError(nexa::kSQLSErr_NoResultSet), "Reached result's EOF.");
    return;
  }
  const sLONG8 remaining = login->fRowCount - login->fCurrentRow - 1;
  const sLONG8 count = rows < 0 ? remaining : std::min<sLONG8>(rows, remaining);
  VError err = nexa::VE_OK;
  if (login->fOutputTable != -1) {
    err = FetchRowsIntoRecords(call, *login, *login->fResult, false, count);
  } else if (login->fTargetsAreArrays) {
    err = LoadResultIntoArrays(call, *login, *login->fResult, count);
  } else {
    for (sLONG8 r = 0; r < count && err == nexa::VE_OK; ++r) err = FetchSessionRow(call, *login, *login->fResult);
  }
  if (err != nexa::VE_OK) {
    Fail(call, login, err, "Failed to update bound entities.");
    return;
  }
  SetCallOK(call, true);
}

bool EndOfSelectionOnSQLLogin(const CommandCall& call) {
  VODBC_SQL_BindingsForExecute* login = LoginOf(call);
  if (!login || !CheckStatement(call, *login, true)) return true;
  SetCallOK(call, true);
  return login->IsEndOfSelection();
}

void CloseSelectionOnSQLLogin(const CommandCall& call) {
  VODBC_SQL_BindingsForExecute* login = LoginOf(call);
  if (!login || !CheckStatement(call, *login, true)) return;
  login->Clear();
  SetCallOK(call, true);
}
