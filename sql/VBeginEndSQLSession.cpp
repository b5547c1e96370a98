#include "sql/VBeginEndSQLSession.h"

#include "language/interpreter/VDBLanguageContext.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "sql/VSQLProcessState.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VRefPtr;
using nexa::VString;

VBeginEndSQLSession::VBeginEndSQLSession(nexa::sLONG8 sessionID) : fSessionID(sessionID) {}

// A session that goes without its block being ended (the process stopped inside the block)
// closes what the SQL server holds for it.
VBeginEndSQLSession::~VBeginEndSQLSession() {
  if (HasServerSession()) CloseServerSession(fSessionID);
}

nexa::CSQLQzConnection* VBeginEndSQLSession::GetRemoteConnection() const {
  return fRemote ? fRemote.get() : fLoginConnection;
}

void VBeginEndSQLSession::SetRemoteConnection(std::unique_ptr<nexa::CSQLQzConnection> connection) {
  fRemote = std::move(connection);
}

namespace {

VRefPtr<VBeginEndSQLSession> Slot(VDBLanguageContext* context, bool query) {
  VSQLProcessState* state = context ? VSQLProcessState::Get(context, false) : nullptr;
  if (!state) return nullptr;
  return query ? state->fQuerySession : state->fBlockSession;
}

void SetSlot(VDBLanguageContext* context, bool query, VBeginEndSQLSession* session) {
  VSQLProcessState* state = context ? VSQLProcessState::Get(context, session != nullptr) : nullptr;
  if (!state) return;
  (query ? state->fQuerySession : state->fBlockSession).Set(session);
}

bool StartsWithoutCase(const VString& text, const char* prefix) {
  for (sLONG i = 0; prefix[i]; ++i) {
    if (i >= text.GetLength()) return false;
    UniChar c = text[i];
    if (c >= u'a' && c <= u'z') c = UniChar(c - u'a' + u'A');
    if (c != UniChar(prefix[i])) return false;
  }
  return true;
}

}  // namespace

VRefPtr<VBeginEndSQLSession> GetBlockSQLSession(VDBLanguageContext* context) { return Slot(context, false); }
void SetBlockSQLSession(VDBLanguageContext* context, VBeginEndSQLSession* session) { SetSlot(context, false, session); }
VRefPtr<VBeginEndSQLSession> GetQuerySQLSession(VDBLanguageContext* context) { return Slot(context, true); }
void SetQuerySQLSession(VDBLanguageContext* context, VBeginEndSQLSession* session) { SetSlot(context, true, session); }

bool IsRemoteSourceName(const VString& text) { return StartsWithoutCase(text, "IP:") || StartsWithoutCase(text, "QZ:"); }
