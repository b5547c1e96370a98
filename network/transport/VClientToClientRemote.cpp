#include "network/transport/VClientToClientRemote.h"

#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/transport/VQzRemoteClient.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

VRefPtr<VQzRequest> NewRequest(VQzRemoteClient& client, sWORD id) {
  return VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(&client, client.GetProcessConnection(), id, false));
}

}  // namespace

VClientToClientRemote::VClientToClientRemote(VQzRemoteClient& client) : fClient(client) {
  VSystem::GetLoginUserName(fLogin);
}

VClientToClientRemote::~VClientToClientRemote() { fClient.SetMessageHandler(nullptr); }

VString VClientToClientRemote::MakeRegistrationName(const VString& name, const VString& loginName, bool hidden) {
  VString chosen = name.IsEmpty() ? loginName : name;
  if (chosen.IsEmpty() || !hidden) return chosen;
  return VString(("$" + chosen.ToUTF8()).c_str());
}

bool VClientToClientRemote::StartClientToClient(const VString& name, bool hidden) {
  if (fRegistered || fLogin.IsEmpty()) return false;
  fName = MakeRegistrationName(name, fLogin, hidden);
  if (fName.IsEmpty()) return false;
  fClient.SetMessageHandler([this](VValueBag* bag) {
    VString kind;
    if (bag->GetString(VString("kind"), kind) && kind.ToUTF8() == kQzMessage_ClientCallWaiting) NotifyMethodToExecute();
  });
  VRefPtr<VQzRequest> request = NewRequest(fClient, kQzRequest_RegisterClient);
  request->GetRequestStream()->PutString(fLogin);
  request->GetRequestStream()->PutString(fName);
  fRegistered = request->SendRequestAndWait() == VE_OK;
  return fRegistered;
}

bool VClientToClientRemote::RunClientToClientLoop(sLONG waitMs, const Runner& run, sLONG* outCallsRun) {
  if (outCallsRun) *outCallsRun = 0;
  if (!fRegistered || fFailed) return false;
  if (fPending == 0) fClient.PollMessages(waitMs);
  while (fPending > 0) {
    --fPending;
    VRefPtr<VQzRequest> request = NewRequest(fClient, kQzRequest_FetchClientCall);
    request->GetRequestStream()->PutString(fLogin);
    request->GetRequestStream()->PutString(fName);
    if (request->SendRequestAndWait() != VE_OK) {
      fFailed = true;
      return false;
    }
    VStream* in = request->GetReplyStream();
    if (in->GetByte() != 1) continue;  // nothing waits: an old notice
    VString method;
    in->GetString(method);
    sLONG count = in->GetLong();
    sLONG size = in->GetLong();
    if (in->GetLastError() != VE_OK || size < 0 || size > in->GetRemaining()) continue;  // unreadable: skipped
    std::vector<char> data(static_cast<size_t>(size));
    if (size > 0) in->GetData(data.data(), data.size());
    if (run && run(method, count, data) && outCallsRun) ++*outCallsRun;
    // Each notice may stand for more than one call: look again until nothing waits.
    ++fPending;
  }
  return true;
}

bool VClientToClientRemote::StopClientToClient(bool stopFlag) {
  if (!fRegistered) return false;
  fRegistered = false;
  fPending = 0;
  fClient.SetMessageHandler(nullptr);
  if (stopFlag || fFailed) return true;
  VRefPtr<VQzRequest> request = NewRequest(fClient, kQzRequest_UnregisterClient);
  return request->SendRequestAndWait() == VE_OK;
}
