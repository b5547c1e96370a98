// Request 66: a client's call of a project method marked to run on the server, run by the
// session's own process (QzServerMethodCall.h gives the bodies).
#include "network/server/QzExecuteOnServerRequest.h"

#include <memory>
#include <new>
#include <vector>

#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/QzServerMethodCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "network/protocol/VQzRequest.h"
#include "network/server/QzServerServices.h"
#include "network/server/VQzServer.h"
#include "runtime/QzProcessAPI.h"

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
  VQzDatabase* database = ServedDatabase(request);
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

namespace {

// What request 65 hands the process it starts.
class VServerMethodStart : public VRefCountable {
 public:
  VRefPtr<VQzServer> server;
  VUUID client;
  VRefPtr<VMethodInfo> method;
  std::vector<ValueCell> cells;  // cell 0 is the result
  ~VServerMethodStart() override {
    for (ValueCell& cell : cells) ClearValueCell(&cell);
  }
};

constexpr sLONG kUserProcessKind = 1;
constexpr size_t kDefaultServerMethodStack = 512 * 1024;

void ServerMethodProcessEntry(taskuser* record) {
  VRefPtr<VServerMethodStart> start =
      VRefPtr<VServerMethodStart>::Adopt(static_cast<VServerMethodStart*>(record->GetEntryData()));
  VQzServer* server = start->server.Get();
  VQzDatabase* database = server->GetServedDatabase();
  if (database && !record->GetLanguageContext()) database->InitProcessLanguage(record);
  VDBLanguageContext* language = record->GetLanguageContext();
  sWORD err = language ? VDBLanguageContext::CallProjectMethod(language, start->method.Get(),
                                                               sLONG(start->cells.size()) - 1, start->cells.data(),
                                                               nullptr, nullptr, 0, 0)
                       : sWORD(-10508);
  // The client that asked hears of a failure, when it is still there.
  if (err != 0)
    if (VRefPtr<VQzServerUser> client = server->RetainClient(start->client)) {
      auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
      bag->SetString(VString("kind"), VString("method_execution_error"));
      bag->SetLong(VString("method_id"), start->method->GetIdentifier());
      bag->SetLong(VString("error_code"), err);
      client->PostServerMessage(bag.Get());
      client->PushServerMessages();
    }
}

}  // namespace

void HandleStartMethodOnServer(VQzRequestReply& request, VQzClientSession& session) {
  VStream* in = request.GetRequestStream();
  VString methodName, processName;
  in->GetString(methodName);
  in->GetString(processName);
  sLONG stack = in->GetLong();
  in->GetLong();
  sLONG count = in->GetWord();
  bool unique = in->GetByte() != 0;
  sLONG length = in->GetLong();
  sLONG number = 0;
  sWORD status = 0;
  VQzServer* server = request.GetServer();
  VQzDatabase* database = server ? server->GetServedDatabase() : nullptr;
  bool ok = in->GetLastError() == VE_OK && count >= 0 && count <= kMaxParameters && length >= 0 &&
            sLONG8(length) <= in->GetRemaining() && database;
  if (ok && unique) {
    for (sLONG n = 1; n <= GetHighestProcessNumber() && number == 0; ++n) {
      taskuser* record = GetProcessTaskUser(n);
      if (record && !record->IsEnded() && record->GetName().EqualToString_Like(processName, false)) number = n;
    }
  }
  VRefPtr<VMethodInfo> method = ok && number == 0 ? VRefPtr<VMethodInfo>::Adopt(database->FindMethodInfo(methodName))
                                                  : nullptr;
  if (method) {
    auto start = VRefPtr<VServerMethodStart>::Adopt(new (std::nothrow) VServerMethodStart());
    if (!start) {
      status = kQzReply_MemoryFull;
    } else {
      start->server.Set(server);
      start->client = session.identity;
      start->method = method;
      start->cells.resize(size_t(count + 1));
      for (ValueCell& cell : start->cells) cell.type = VT_UNDEFINED;
      for (sLONG i = 1; i <= count && status == 0; ++i)
        if (!ReadServerCallCell(in, &start->cells[size_t(i)])) status = -1;
      if (status == 0) {
        start->Retain();  // the process's reference
        size_t stackSize = stack > 0 ? std::max(size_t(stack), kDefaultServerMethodStack) : kDefaultServerMethodStack;
        number = CreateLanguageProcess(&ServerMethodProcessEntry, processName, kUserProcessKind, 0, stackSize,
                                       start.Get(), true);
        if (number <= 0) {
          start->Release();
          number = 0;
          status = kQzReply_MemoryFull;
        }
      }
    }
  }
  request.SetReplyStatus(status);
  request.GetReplyStream()->PutLong(number);
}
