#include "network/server/VQzServerUser.h"

#include "network/protocol/QzLoginProof.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VQzRequest.h"
#include "platform/fundus/VPtrStream.h"

using namespace nexa;

VQzServerUser::VQzServerUser(VQzServer* server, const VUUID& identity, VValueBag* connectionBag)
    : fServer(server),
      fIdentity(identity),
      fUUID(true),
      fBag(connectionBag),
      fNonce(MakeLoginNonce()),
      fBox(VRefPtr<VServerMessageBox>::Adopt(new VServerMessageBox(0))) {
  if (!fBag) fBag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  VTime::Now(fLoginTime);
}

VQzServerUser::~VQzServerUser() {
  if (fReceiver) fReceiver->Release();
}

VString VQzServerUser::GetUserName() const {
  VString out;
  fBag->GetString(VString("user_name"), out);
  return out;
}

VString VQzServerUser::GetHostName() const {
  VString out;
  fBag->GetString(VString("host_name"), out);
  return out;
}

VString VQzServerUser::GetProgramID() const {
  VString out;
  if (fBag) fBag->GetString(VString("program_id"), out);
  return out;
}

VString VQzServerUser::GetHostIP() const {
  VString out;
  if (fBag) fBag->GetString(VString("host_ip"), out);
  return out;
}

sLONG VQzServerUser::GetHostType() const {
  sLONG type = 1;
  if (!fBag->GetLong(VString("host_type"), type)) type = 1;
  return type;
}

bool VQzServerUser::TakeLoginCounter(uLONG counter) {
  std::lock_guard<std::mutex> lock(fLock);
  if (fCounterTaken && counter <= fLastCounter) return false;
  fCounterTaken = true;
  fLastCounter = counter;
  return true;
}

sLONG VQzServerUser::CountRefusedLogin() {
  std::lock_guard<std::mutex> lock(fLock);
  return ++fRefused;
}

void VQzServerUser::ResetRefusedLogins() {
  std::lock_guard<std::mutex> lock(fLock);
  fRefused = 0;
}

void VQzServerUser::PostServerMessage(VValueBag* bag) {
  if (!bag) return;
  std::lock_guard<std::mutex> lock(fLock);
  if (fBox) fBox->AddMessage(VServerMessage(bag));
}

sWORD VQzServerUser::SetMessageReceiver(VQzConnection* connection) {
  std::lock_guard<std::mutex> lock(fLock);
  if (fReceiver) return kQzReply_Unknown;
  fReceiver = connection;
  if (fReceiver) fReceiver->Retain();
  return 0;
}

bool VQzServerUser::HasMessageReceiver() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fReceiver != nullptr;
}

bool VQzServerUser::IsMessageReceiver(const VQzConnection* connection) const {
  std::lock_guard<std::mutex> lock(fLock);
  return connection && fReceiver == connection;
}

void VQzServerUser::PushServerMessages() {
  // One writer at a time on the message connection: a push under way (its write may let other
  // processes run) also takes what is posted meanwhile.
  if (fPushing.exchange(true)) return;
  for (;;) {
    VRefPtr<VQzConnection> receiver;
    {
      std::lock_guard<std::mutex> lock(fLock);
      if (!fBox || fBox->GetCount() == 0) break;
      receiver.Set(fReceiver);
    }
    if (!receiver || SendPendingMessages(receiver.Get()) != 0) break;
  }
  fPushing = false;
}

sWORD VQzServerUser::SendPendingMessages(VQzConnection* connection) {
  VPtrStream stream;
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (!connection || !fBox || fBox->GetCount() == 0) return 0;
    stream.OpenWriting();
    VError err = fBox->WriteToStream(&stream);
    if (stream.CloseWriting() != VE_OK || err != VE_OK) return 0;
  }
  char header[6];
  WriteFrameHeader(header, kQzReply_ServerMessage, uLONG(stream.GetDataSize()), false);
  sWORD status = SendBytesPartial(connection, header, 6);
  if (status == 0) status = SendBytes(connection, stream.GetDataPtr(), stream.GetDataSize());
  if (status != 0) {
    std::lock_guard<std::mutex> lock(fLock);
    fBox = nullptr;  // later messages to this client are dropped
  }
  return status;
}

uLONG VQzServerUser::GetMessageStamp() const {
  std::lock_guard<std::mutex> lock(fLock);
  if (!fBox) return 0;
  return fBox->GetNumber() + (fBox->GetCount() > 0 ? 1 : 0);
}

sLONG VQzServerUser::AddProcess() {
  std::lock_guard<std::mutex> lock(fLock);
  return ++fProcesses;
}

sLONG VQzServerUser::RemoveProcess() {
  std::lock_guard<std::mutex> lock(fLock);
  return --fProcesses;
}

sLONG VQzServerUser::GetProcessCount() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fProcesses;
}
