#include "sql/VSQLProcessState.h"

#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatementCache.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VXMLSettings.h"

using nexa::VRefPtr;

VSQLProcessState* VSQLProcessState::Get(VDBLanguageContext* context, bool create) {
  if (!context) return nullptr;
  auto* state = static_cast<VSQLProcessState*>(context->GetSQLState());
  if (state || !create) return state;
  auto made = VRefPtr<VSQLProcessState>::Adopt(new VSQLProcessState);
  context->SetSQLState(made.Get());
  return made.Get();
}

VSQLProcessState::~VSQLProcessState() {
  fBlockSession = nullptr;
  fQuerySession = nullptr;
  fSpareBlockSession = nullptr;
  if (fLogin && fLogin->GetSessionID() > 0) CloseServerSession(fLogin->GetSessionID());
}

void CloseServerSession(nexa::sLONG8 sessionID) {
  if (sessionID <= 0) return;
  if (VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent()) server->CloseSession(sessionID);
}

VDBLanguageContext* LanguageOfCall(const CommandCall& call) {
  return call.block ? call.block->GetLanguageContext() : nullptr;
}
