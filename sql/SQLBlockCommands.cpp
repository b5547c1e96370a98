#include "sql/SQLBlockCommands.h"

#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBase.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "sql/SQLErrors.h"
#include "sql/SQLPassThrough.h"
#include "sql/SQLServerControl.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VComponentBridgeSQL.h"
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

namespace {

// On a client of an application server the command acts on that server's SQL server: true after
// it was asked (OK then tells how it went), false on a machine that serves its own data.
bool ControlServersSQLServer(const CommandCall& call, bool start) {
  VDBLanguageContext* context = BlockLanguageOf(call);
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  nexa::CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  if (!engine || !engine->IsRemote()) return false;
  IQzRemoteEngine* link = base->GetRemoteEngine();
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  const nexa::VError err = start ? bridge.StartRemoteSQLServer(link) : bridge.StopRemoteSQLServer(link);
  SetCallOK(call, err == nexa::VE_OK);
  // A refusal, an unreachable server or a request it did not carry out is an error the method
  // sees; a server that answered (its SQL server already in that state, or failing to start) only
  // clears OK, as here. Each error has its own code: one of code 0 would reach no error method.
  const bool status = nexa::ErrorComponent(err) == kCOMPONENT_QZRT;
  const nexa::sLONG code = nexa::ErrorCode(err);
  VString text;
  if (status && code == kQzReply_NotAllowed)
    text = "Only the server's designer and administrator may start or stop its SQL server.";
  else if (nexa::IsSQLSError(err, nexa::kSQLSErr_NoRemoteServer) ||
           (status && (code == kQzStatus_NoConnection || code == kQzStatus_ConnectionBroken ||
                       code == kQzStatus_AddressNotResolved)))
    text = "Failed to connect to the remote server.";
  else if (status)
    text = VString("The server did not carry out the request (status ").AppendLong(code).AppendCString(").");
  if (!text.IsEmpty()) {
    const nexa::sWORD reported = nexa::IsSQLSError(err, nexa::kSQLSErr_NoRemoteServer) ? kQzStatus_NoConnection
                                                                                        : nexa::sWORD(code);
    ReportError(call.block, new VErrorQz_generic(reported, VString(), text, VString()), false);
  }
  return true;
}

}  // namespace

void StartSQLServer(const CommandCall& call) {
  if (ControlServersSQLServer(call, true)) return;
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  SetCallOK(call, server && StartApplicationSQLServer() == nexa::VE_OK);
}

void StopSQLServer(const CommandCall& call) {
  if (ControlServersSQLServer(call, false)) return;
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
