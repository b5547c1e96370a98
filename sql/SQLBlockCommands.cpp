#include "sql/SQLBlockCommands.h"

#include "database/VDBBaseContext.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/fundus/VProgressManager.h"
#include "runtime/QzErrorReporting.h"
#include "sql/SQLErrors.h"
#include "sql/SQLPassThrough.h"
#include "sql/SQLServerControl.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"

using nexa::MakeSQLSError;
using nexa::VRefPtr;
using nexa::VString;

namespace {
VDBLanguageContext* BlockLanguageOf(const CommandCall& call) {
  return call.block ? call.block->GetLanguageContext() : nullptr;
}
}  // namespace

void PrepareSQLBlock(const CommandCall& call) {
  VDBLanguageContext* context = BlockLanguageOf(call);
  VRefPtr<VBeginEndSQLSession> session = GetBlockSQLSession(context);
  // An ODBC login made with "*" takes the process's blocks to its data source, as written.
  VString odbcSource;
  const SQLPassThroughServices& passThrough = GetSQLPassThroughServices();
  if (passThrough.starSource && passThrough.starSource(context, odbcSource)) {
    if (!session) {
      session = VRefPtr<VBeginEndSQLSession>::Adopt(new VBeginEndSQLSession);
      SetBlockSQLSession(context, session.Get());
    }
    session->SetSourceName(odbcSource);
  }
  // A login made with "*" to another application's SQL server takes the process's blocks there.
  VSQLProcessState* state = VSQLProcessState::Get(context, false);
  if (state && state->fLogin && state->fLogin->fBlockDefault && nexa::VSQLServer::RetainComponent()) {
    if (!session) {
      session = VRefPtr<VBeginEndSQLSession>::Adopt(new VBeginEndSQLSession);
      SetBlockSQLSession(context, session.Get());
    }
    session->SetLoginConnection(state->fLogin->fRemoteConnection.get());
    return;
  }
  if (!session || !session->GetSourceName().IsEmpty()) return;
  const nexa::VError nested = MakeSQLSError(nexa::kSQLSErr_NestedBlock);
  session->SetLastError(nested);
  ReportSQLErrorMessage(call.block, nested, nexa::VString("Nested Begin/End SQL not allowed."));
  CheckSQLErrors(call.block);
  SetCallOK(call, false);
}

void EndSQLBlock(const CommandCall& call) {
  VDBLanguageContext* context = BlockLanguageOf(call);
  VRefPtr<VBeginEndSQLSession> session = GetBlockSQLSession(context);
  if (!session || !session->GetSourceName().IsEmpty()) return;
  if (nexa::IsSQLSError(session->GetLastError(), nexa::kSQLSErr_NestedBlock)) {
    // The inner block ends; the outer one goes on and ends itself.
    session->SetLastError(0);
    SetCallOK(call, false);
    return;
  }
  if (session->HasServerSession()) {
    VSQLProcessState* state = VSQLProcessState::Get(context, false);
    if (state && session->GetLastError() == 0 && !session->GetRemoteConnection()) {
      // Left open for the next block; the one kept before closes.
      state->fSpareBlockSession = session;
    } else {
      CloseServerSession(session->GetSessionID());
      session->SetSessionID(VBeginEndSQLSession::kNoSession);
    }
  }
  SetBlockSQLSession(context, nullptr);
}

void StartSQLServer(const CommandCall& call) {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  SetCallOK(call, server && StartApplicationSQLServer() == nexa::VE_OK);
}

void StopSQLServer(const CommandCall& call) {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  SetCallOK(call, server && StopApplicationSQLServer() == nexa::VE_OK);
}

void RunSQLServerDocument(const CommandCall& call, const VString& path, nexa::sLONG operation, bool useAccessRights) {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  VDBLanguageContext* context = BlockLanguageOf(call);
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  nexa::CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
  if (!server || !engine) return SetCallOK(call, false);
  nexa::StProgressActivity progress(VString("SQL document"));
  VString message;
  const nexa::VError err =
      server->RunDocument(path, engine, useAccessRights ? CurrentApplicationUser() : 0, operation, message);
  if (err != nexa::VE_OK) {
    ReportSQLErrorMessage(call.block, err, message);
    CheckSQLErrors(call.block);
  }
  SetCallOK(call, err == nexa::VE_OK);
}
