// Request 66: a client's call of a project method marked to run on the server, run by the
// session's own process (QzServerMethodCall.h gives the bodies).
#include "network/server/QzExecuteOnServerRequest.h"

#include <vector>

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/QzServerMethodCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/VQzServer.h"

using namespace nexa;

namespace {

// More parameters than any method of the language takes: a longer list is not a call.
constexpr sLONG kMaxParameters = 256;

}  // namespace

void HandleExecuteOnServer(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VString databaseName;
  in->GetString(databaseName);
  sLONG identifier = in->GetLong(), count = in->GetLong();
  VQzServer* server = request.GetServer();
  VQzDatabase* database = server ? server->GetServedDatabase() : nullptr;
  VDBLanguageContext* language = session.record ? session.record->GetLanguageContext() : nullptr;
  bool ok = in->GetLastError() == VE_OK && count >= 0 && count <= kMaxParameters && database && language;
  // Only the served database's methods: a component's are not the client's to call.
  if (ok && !databaseName.IsEmpty()) {
    VString name;
    database->GetName(name, true);
    ok = databaseName == name;
  }
  std::vector<ValueCell> cells(size_t(ok ? count + 1 : 0));
  if (ok) {
    cells[0] = ValueCell{};
    cells[0].type = VT_UNDEFINED;
    for (sLONG i = 1; i <= count && ok; ++i) ok = ReadServerCallCell(in, &cells[size_t(i)]);
  }
  // A method not marked to run on the server is never run for a client, whatever id it sends.
  VRefPtr<VMethodInfo> method =
      ok ? VRefPtr<VMethodInfo>::Adopt(database->RetainMethodInfo(identifier)) : nullptr;
  if (!method || !method->IsExecutedOnServer()) {
    for (ValueCell& cell : cells) ClearValueCell(&cell);
    request.SetReplyStatus(-1);
    return;
  }
  sWORD err = VDBLanguageContext::CallProjectMethod(language, method.Get(), count, cells.data(), nullptr, nullptr, 0, 0);
  if (err != 0) {
    request.ReplyError(0);
  } else if (!WriteServerCallCell(request.GetReplyStream(), &cells[0])) {
    // A result of a kind the protocol does not carry: the client hears of it, not of a value.
    request.SetReplyStatus(-10530);
  }
  for (ValueCell& cell : cells) ClearValueCell(&cell);
}
