#include "network/transport/legacy/VQzLegacyConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "network/transport/legacy/CQzTcp.h"
#include "platform/fundus/IFiberScheduler.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/linkwire/VTCPEndPoint.h"

using namespace nexa;

namespace legacynet {

std::recursive_mutex& LegacyCallLock() {
  static std::recursive_mutex lock;
  return lock;
}

void CallLegacy(CommPB& pb) {
  std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
  QzTcpCall(pb);
}

bool WaitForLegacyBlock(CommPB& pb, sLONG timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  VTaskMgr* mgr = VTaskMgr::Get();
  const bool fiber = mgr && mgr->IsCooperative() && VTask::GetCurrent() != VTask::GetMain() && mgr->GetFiberScheduler();
  for (;;) {
    sLONG status;
    {
      // The layer moves only when polled; every waiter polls, so none waits on another's turn.
      std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
      CommPB poll;
      poll.operation = kOp_Poll;
      QzTcpCall(poll);
      status = pb.result;
    }
    if (status <= 0) return true;
    if (timeoutMs > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
      return false;
    if (fiber)
      mgr->GetFiberScheduler()->WaitWhileEqualFor(&pb.result, status, 5);
    else
      VSystem::Sleep(1);
  }
}

sLONG RunChannelBlock(CommPB& pb, sLONG timeoutMs) {
  sLONG first;
  {
    std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
    QzTcpCall(pb);
    first = pb.result;
  }
  const bool done = first <= 0 || WaitForLegacyBlock(pb, timeoutMs);
  CommPB release;
  release.operation = kOp_ReleaseChannelBlock;
  release.handle = pb.handle;
  release.data = &pb;
  // A channel the close deleted has no block left to release.
  std::lock_guard<std::recursive_mutex> hold(LegacyCallLock());
  if (pb.operation != kOp_CloseChannel || !done) QzTcpCall(release);
  return done ? pb.result : 1;
}

}  // namespace legacynet

using namespace legacynet;

VQzLegacyConnection::VQzLegacyConnection(CQzProc* channel) : fChannel(channel) {}

VQzLegacyConnection::~VQzLegacyConnection() { Close(); }

void VQzLegacyConnection::Close() {
  if (!fChannel) return;
  if (fInUse > 0) {
    fCloseWanted = true;
    CommPB abort;
    abort.operation = kOp_AbortChannel;
    abort.handle = fChannel;
    if (CQzTcp::Get()) CallLegacy(abort);
    return;
  }
  CloseChannel();
}

void VQzLegacyConnection::CloseChannel() {
  if (CQzTcp::Get()) {
    CommPB close;
    close.operation = kOp_CloseChannel;
    close.handle = fChannel;
    RunChannelBlock(close, 2000);
  }
  fChannel = nullptr;
  fCloseWanted = false;
}

sLONG VQzLegacyConnection::RunBlock(CommPB& pb, sLONG timeoutMs) {
  ++fInUse;
  sLONG result = RunChannelBlock(pb, timeoutMs);
  --fInUse;
  if (fCloseWanted && fInUse == 0) {
    CloseChannel();
    result = kLegacy_Aborted;
  }
  return result;
}

VError VQzLegacyConnection::ReceiveMessage(sLONG timeoutMs) {
  if (!fChannel || fBroken || fCloseWanted) return VE_SRVR_CONNECTION_BROKEN;
  std::vector<char> message;
  CommPB receive;
  receive.operation = kOp_Receive;
  receive.handle = fChannel;
  receive.option = kRecv_AnyMessage;
  receive.data = &message;
  const sLONG result = RunBlock(receive, timeoutMs);
  if (result > 0) return VE_SRVR_READ_TIMEOUT;
  if (result != 0) {
    fBroken = true;
    return VE_SRVR_CONNECTION_BROKEN;
  }
  if (fOffset == fInput.size()) {
    fInput.swap(message);
    fOffset = 0;
  } else {
    fInput.insert(fInput.end(), message.begin(), message.end());
  }
  return VE_OK;
}

VError VQzLegacyConnection::ReadExactly(void* buffer, VSize length, sLONG timeoutMs) {
  const auto start = std::chrono::steady_clock::now();
  while (fInput.size() - fOffset < size_t(length)) {
    sLONG left = 0;
    if (timeoutMs > 0) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      left = sLONG(std::max<int64_t>(1, timeoutMs - spent));
    }
    // A time-out in the middle of the bytes leaves them buffered: the next read goes on from there.
    if (VError err = ReceiveMessage(left); err != VE_OK) return err;
  }
  if (length) std::memcpy(buffer, fInput.data() + fOffset, size_t(length));
  fOffset += size_t(length);
  if (fOffset == fInput.size()) {
    fInput.clear();
    fOffset = 0;
  }
  return VE_OK;
}

VError VQzLegacyConnection::ReadSome(void* buffer, VSize& ioLength, sLONG timeoutMs) {
  if (fOffset == fInput.size()) {
    if (VError err = ReceiveMessage(timeoutMs); err != VE_OK) {
      ioLength = 0;
      return err;
    }
  }
  const VSize take = std::min<VSize>(ioLength, VSize(fInput.size() - fOffset));
  return ReadExactly(buffer, ioLength = take, 0);
}

VError VQzLegacyConnection::Write(const void* buffer, VSize length, sLONG timeoutMs) {
  std::vector<char> message = TakePending();
  if (!fChannel || fBroken || fCloseWanted) return VE_SRVR_CONNECTION_BROKEN;
  const void* data = buffer;
  if (!message.empty()) {
    message.insert(message.end(), static_cast<const char*>(buffer), static_cast<const char*>(buffer) + length);
    data = message.data();
    length = VSize(message.size());
  }
  CommPB send;
  send.operation = kOp_Send;
  send.handle = fChannel;
  send.data = const_cast<void*>(data);
  send.length = sLONG(length);
  const sLONG result = RunBlock(send, timeoutMs);
  if (result == 0) return VE_OK;
  if (result < 0) fBroken = true;
  return result > 0 ? VE_SRVR_READ_TIMEOUT : VE_SRVR_CONNECTION_BROKEN;
}

const std::string& VQzLegacyConnection::GetIP() {
  if (fIP.empty() && fChannel) {
    CommPB get;
    get.operation = kOp_GetOption;
    get.option = kOpt_PeerAddress;
    get.handle = fChannel;
    CallLegacy(get);
    char text[16];
    FormatIPv4(uLONG(get.value), text);
    fIP = text;
  }
  return fIP;
}
