#include "sql/SQLErrors.h"

#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_odbc.h"
#include "runtime/VQzLegacyGlobals.h"
#include "sql/SQLBlockCommands.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::VError;
using nexa::VString;

namespace {

VString DefaultMessage(VError error) {
  if (error == nexa::MakeSQLSError(nexa::kSQLSErr_AlreadyLoggedIn)) return "Already logged in";
  if (error == nexa::MakeSQLSError(nexa::kSQLSErr_NoSuchSession)) return "Session does not exist";
  return "DBQZ SQL error description is not available";
}

// The description of the first error on the current task's error stack; empty when none.
VString FirstPendingDescription() {
  VString out;
  nexa::VTask* task = nexa::VTask::GetCurrent();
  nexa::VErrorContext* errors = task ? task->GetErrorContext(false) : nullptr;
  if (errors && !errors->IsEmpty()) errors->GetFirst()->GetErrorDescription(out);
  return out;
}

}  // namespace

void SetCallOK(const CommandCall& call, bool ok) {
  if (VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr) context->SetOK(ok);
}

void CheckSQLErrors(calcblock* block) {
  if (!block) return;
  const nexa::sWORD checked = block->CheckPushedError();
  // Errors of other components than the runtime's read as -1: an SQL error is 9918.
  if (checked != 0) SetPendingLanguageErrorCode(checked == -1 ? nexa::sWORD(kSQLErrGeneric) : checked);
}

void ReportEngineSQLError(calcblock* block, sLONG languageError, VError error, VODBC_SQL_BindingsForExecute* login,
                          const VString* message) {
  if (login) login->fLastError = error;
  const char* title = languageError == kSQLErrGeneric ? "Generic SQL error"
                      : (languageError == kSQLErrODBCConnection || languageError == 9922) ? "Generic ODBC error"
                                                                                            : "SQL error description is not available";
  const VString text = message && !message->IsEmpty() ? *message : DefaultMessage(error);
  ReportError(block, new VErrorQz_odbc(error, languageError, text, VString(title)), false);
  CheckSQLErrors(block);
}

void ReportBlockError(const CommandCall& call, VError code, const VString& text, sLONG8 sessionID, bool endBlock) {
  ReportSQLErrorMessage(call.block, code, text);
  CheckSQLErrors(call.block);
  SetCallOK(call, false);
  CloseServerSession(sessionID);
  if (endBlock) EndSQLBlock(call);
}

void ReportStatementError(const CommandCall& call, VError code, const VString& text, const char* fallback,
                          sLONG8 sessionID, const VString& statement, sLONG start, sLONG end, bool detach) {
  VString message = text;
  if (message.IsEmpty()) message = FirstPendingDescription();
  if (message.IsEmpty()) message = VString(fallback);
  ReportError(call.block, new VErrorQz_SQL(code, message, statement, start, end), false);
  CheckSQLErrors(call.block);
  CloseServerSession(sessionID);
  if (detach) SetBlockSQLSession(call.block ? call.block->GetLanguageContext() : nullptr, nullptr);
}
