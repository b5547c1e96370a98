#include "network/transport/VQzServiceConnectionHandler.h"

#include <algorithm>

#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "network/transport/QzClientGreeting.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

namespace {
constexpr sLONG kHandlerConnectTimeoutMs = 20000;
}

VQzServiceConnectionHandler::VQzServiceConnectionHandler(VQzConnection* connection, bool needsSwap, Executor execute,
                                                         VServerMessageBoxObserver* observer)
    : fConnection(connection), fNeedsSwap(needsSwap), fExecute(std::move(execute)), fObserver(observer) {}

VQzServiceConnectionHandler::~VQzServiceConnectionHandler() {
  if (!fConnection) return;
  CloseConnection(fConnection);
  fConnection->Release();
}

VQzServiceConnectionHandler* VQzServiceConnectionHandler::CreateMessageConnection(const QzServerAddress& address,
                                                                                  const std::string& pinnedFingerprint,
                                                                                  const VUUID& identity,
                                                                                  const VUUID& serverUserUUID,
                                                                                  Executor execute,
                                                                                  VServerMessageBoxObserver* observer) {
  VQzConnection* connection = nullptr;
  if (ConnectToServer(address, pinnedFingerprint, kHandlerConnectTimeoutMs, identity, connection) != 0 || !connection)
    return nullptr;
  auto* handler = new VQzServiceConnectionHandler(connection, false, std::move(execute), observer);
  VRefPtr<VQzRequest> request = VRefPtr<VQzRequest>::Adopt(
      VQzRequest::NewConnectionRequest(nullptr, connection, kQzRequest_OpenMessageConnection, false));
  if (request) request->GetRequestStream()->PutValue(serverUserUUID);
  if (!request || request->SendRequestAndWait() != VE_OK) {
    delete handler;
    return nullptr;
  }
  return handler;
}

bool VQzServiceConnectionHandler::PollMessageConnection(sLONG timeoutMs) {
  if (!fConnection || fFailed) return false;
  while (fHeaderFill < 6) {
    VSize got = 6 - fHeaderFill;
    VError err = fConnection->ReadSome(fHeader + fHeaderFill, got, std::max<sLONG>(timeoutMs, 1));
    if (err == VE_SRVR_READ_TIMEOUT) {
      fHeaderFill += got;  // what came before the time ran out is the header's
      return true;
    }
    if (err != VE_OK || got == 0) {
      fFailed = true;
      return false;
    }
    fHeaderFill += got;
  }
  fHeaderFill = 0;
  sWORD status = 0;
  uLONG length = 0;
  ReadFrameHeader(fHeader, status, length, fNeedsSwap);
  // Nothing else is sent on this connection; a body too long to be a box puts it out of step.
  if (length > GetMaxRequestSize()) {
    fFailed = true;
    return false;
  }
  std::vector<char> body;
  if (length > 0 && ReceiveAnnouncedBytes(fConnection, length, [&body](VSize size) {
        body.resize(size);
        return body.data();
      }) != 0) {
    fFailed = true;
    return false;
  }
  if (status != kQzReply_ServerMessage) return true;  // dropped, body and all
  VConstPtrStream stream(body.data(), length);
  stream.SetNeedSwap(fNeedsSwap);
  stream.OpenReading();
  VRefPtr<VServerMessageBox> box = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&stream));
  stream.CloseReading();
  if (box) OnServerMessageBox(box.Get());
  return true;
}

void VQzServiceConnectionHandler::OnServerMessageBox(VServerMessageBox* box) {
  if (!box) return;
  if (fStarted && box->GetNumber() != fLastBox + 1) {
    // A box from the past (its number at or below the last) was executed already.
    if (box->GetNumber() > fLastBox) fWaiting.emplace_back(box);
    return;
  }
  fStarted = true;
  if (fExecute) fExecute(box);
  fLastBox = box->GetNumber();
  for (;;) {
    auto next = std::find_if(fWaiting.begin(), fWaiting.end(),
                             [this](const VRefPtr<VServerMessageBox>& b) { return b->GetNumber() == fLastBox + 1; });
    if (next == fWaiting.end()) break;
    VRefPtr<VServerMessageBox> ready = *next;
    fWaiting.erase(next);
    if (fExecute) fExecute(ready.Get());
    fLastBox = ready->GetNumber();
  }
  if (fObserver) fObserver->SetLastReceived(fLastBox);
}
