#include "network/transport/legacy/CQzConn.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "network/protocol/QzRequestIDs.h"
#include "network/transport/legacy/CQzTcp.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace legacynet {

namespace {

constexpr uLONG8 kGreetingReadMs = 10000;
constexpr uLONG8 kHoldForReconnectMs = 20000;
// A client whose end closed (its process ended, killed or not) comes back at once if it comes back
// at all: the reconnection follows the failure it met. Its sessions must not keep its transaction
// and its locks for the whole hold.
constexpr uLONG8 kHoldForClosedPeerMs = 2000;
constexpr uLONG kReconnectFrameFiller = 1111;
// Where bytes read only to be dropped go (the layer runs on one thread at a time).
char gDiscarded[kSockBufferSize];
// Room for the request protocol's 6-byte header of a message whose body is the largest allowed.
constexpr uLONG kProtocolHeaderAllowance = 64;

uLONG ReadBE32(const uBYTE* at) {
  return (uLONG(at[0]) << 24) | (uLONG(at[1]) << 16) | (uLONG(at[2]) << 8) | uLONG(at[3]);
}

uLONG8 Now() { return VSystem::GetMilliseconds(); }

void Finish(CommPB*& pb, sLONG result) {
  if (pb) pb->result = result;
  pb = nullptr;
}

void ClearWrite(CQzProc& channel) {
  channel.bufferLength = 0;
  channel.rest = nullptr;
  channel.restLength = 0;
  channel.writingRest = false;
  std::vector<char>().swap(channel.ownedRest);
}

}  // namespace

void PutFrameHeader(uBYTE* at, uBYTE type, uWORD channel, uLONG length) {
  at[0] = type;
  at[1] = 0;
  at[2] = uBYTE(channel >> 8);
  at[3] = uBYTE(channel);
  at[4] = uBYTE(length >> 24);
  at[5] = uBYTE(length >> 16);
  at[6] = uBYTE(length >> 8);
  at[7] = uBYTE(length);
  at[8] = 1;
  at[9] = 2;
  at[10] = 3;
  at[11] = 4;
}

void MakeGreeting(uBYTE out[kGreetingSize], const uBYTE* name) {
  std::memset(out, 0, kGreetingSize);
  out[3] = uBYTE(kGreetingSize);
  out[7] = 2;
  const uBYTE length = name ? std::min<uBYTE>(name[0], 63) : 0;
  out[8] = length;
  if (length) std::memcpy(out + 9, name + 1, length);
}

CQzConn::CQzConn(CQzTcp& owner, bool isClient) : session(owner), client(isClient) {
  connState = isClient ? kConn_Connecting : kConn_Greet;
  recvState = isClient ? kRecv_Greeting : kRecv_Header;
  keepAlive = owner.keepAlive;
  fLastActivityMs = Now();
}

CQzConn::~CQzConn() {
  // Channels no owner took yet end with their connection. Those handed out are their owners',
  // who may still hold them (the connection goes when its socket is taken over by the one its
  // token names, or a client's reconnection fails): unlinked, they go at the owner's close.
  AbandonMessage();
  for (CQzProc* channel : fPending) delete channel;
  fPending.clear();
  ReleaseChannels();
}

void CQzConn::DeleteChannels() {
  AbandonMessage();
  for (auto* list : {&fPending, &fActive}) {
    for (CQzProc* channel : *list) delete channel;
    list->clear();
  }
  fSendQueue.clear();
  fWriting = nullptr;
}

void CQzConn::ReleaseChannels() {
  for (CQzProc* channel : fActive) {
    const bool closing = channel->state == kChan_Closing || channel->closeAfterWrite;
    Finish(channel->receivePB, kLegacy_Broken);
    Finish(channel->sendPB, closing ? 0 : kLegacy_Broken);
    // An owner whose close is under way or done is done with it.
    if (closing || channel->state == kChan_Closed) {
      delete channel;
    } else {
      channel->state = kChan_Dead;
      channel->conn = nullptr;
    }
  }
  fActive.clear();
  fSendQueue.clear();
  fWriting = nullptr;
}

CQzProc* CQzConn::FindChannel(uWORD id, bool* outPending, bool peerOpenOnly) {
  for (auto* list : {&fActive, &fPending})
    for (CQzProc* channel : *list)
      if (channel->id == id && !(peerOpenOnly && channel->peerClosed)) {
        if (outPending) *outPending = list == &fPending;
        return channel;
      }
  return nullptr;
}

void CQzConn::Queue(CQzProc& channel) {
  if (std::find(fSendQueue.begin(), fSendQueue.end(), &channel) == fSendQueue.end()) fSendQueue.push_back(&channel);
}

void CQzConn::Activity() {
  fLastActivityMs = Now();
  fProbe = 0;
}

CQzProc* CQzConn::OpenChannel(CommPB& pb) {
  uWORD id = 1;
  while (FindChannel(id)) ++id;
  auto* channel = new CQzProc();
  channel->conn = this;
  channel->id = id;
  channel->state = kChan_Opening;
  PutFrameHeader(reinterpret_cast<uBYTE*>(channel->buffer), kFrame_Open, id, 0);
  channel->bufferLength = kFrameHeaderSize;
  channel->sendPB = &pb;
  fActive.push_back(channel);
  Queue(*channel);
  pb.result = 1;
  return channel;
}

void CQzConn::SendSmall(CQzProc& channel, CommPB& pb) {
  if (channel.state != kChan_Idle || channel.smallLength || pb.length < 0 || pb.length > kSmallMessageMax) {
    pb.result = kLegacy_WrongState;
    return;
  }
  PutFrameHeader(reinterpret_cast<uBYTE*>(channel.buffer), kFrame_Message, channel.id, uLONG(pb.length));
  if (pb.length) std::memcpy(channel.buffer + kFrameHeaderSize, pb.data, size_t(pb.length));
  channel.smallLength = kFrameHeaderSize + pb.length;
  pb.result = 0;
}

void CQzConn::Send(CQzProc& channel, CommPB& pb) {
  if (channel.state != kChan_Idle || pb.length < 0) {
    pb.result = kLegacy_WrongState;
    return;
  }
  char* at = channel.buffer + channel.smallLength;
  PutFrameHeader(reinterpret_cast<uBYTE*>(at), kFrame_Message, channel.id, uLONG(pb.length));
  const sLONG room = kChannelBufferSize - channel.smallLength - kFrameHeaderSize;
  const sLONG copied = std::min(room, pb.length);
  if (copied > 0) std::memcpy(at + kFrameHeaderSize, pb.data, size_t(copied));
  channel.bufferLength = copied == pb.length ? channel.smallLength + kFrameHeaderSize + copied : kChannelBufferSize;
  channel.rest = static_cast<const char*>(pb.data) + copied;
  channel.restLength = pb.length - copied;
  channel.smallLength = 0;
  channel.state = kChan_Sending;
  channel.sendPB = &pb;
  pb.result = 1;
  Queue(channel);
}

void CQzConn::Receive(CQzProc& channel, CommPB& pb) {
  if (pb.receiveTimeout > 0) {
    if (channel.savedKeepAlive < 0) channel.savedKeepAlive = keepAlive;
    keepAlive = pb.receiveTimeout;
  } else if (channel.savedKeepAlive >= 0) {
    keepAlive = channel.savedKeepAlive;
    channel.savedKeepAlive = -1;
  }
  if (channel.receivePB) {
    pb.result = kLegacy_ReceiveBusy;
    return;
  }
  if (channel.state == kChan_PeerClosed || channel.state == kChan_Dead) {
    pb.result = channel.state == kChan_Dead ? kLegacy_Broken : kLegacy_WrongState;
    return;
  }
  if (!channel.received.empty() && channel.received.front().complete) {
    QzLegacyMessage& message = channel.received.front();
    if (pb.option == kRecv_AnyMessage) {
      static_cast<std::vector<char>*>(pb.data)->swap(message.data);
      pb.length = sLONG(static_cast<std::vector<char>*>(pb.data)->size());
      pb.result = 0;
    } else if (sLONG(message.data.size()) == pb.length) {
      if (pb.length) std::memcpy(pb.data, message.data.data(), message.data.size());
      pb.result = 0;
    } else {
      pb.result = kLegacy_SizeMismatch;
    }
    channel.received.pop_front();
    return;
  }
  if (channel.received.empty() && pb.length == 0 && pb.option != kRecv_AnyMessage) {
    pb.result = 0;
    return;
  }
  channel.receivePB = &pb;
  if (channel.state == kChan_Idle) channel.state = kChan_Receiving;
  pb.result = 1;
}

void CQzConn::Close(CQzProc& channel, CommPB& pb) {
  if (channel.state == kChan_Closing || channel.sendPB) {
    pb.result = kLegacy_WrongState;
    return;
  }
  Finish(channel.receivePB, kLegacy_Aborted);
  channel.sendPB = &pb;
  pb.result = 1;
  // A frame half written keeps its bytes to the end; the close frame follows it.
  if (fWriting == &channel)
    channel.closeAfterWrite = true;
  else
    QueueClose(channel);
}

void CQzConn::QueueClose(CQzProc& channel) {
  channel.smallLength = 0;
  ClearWrite(channel);
  PutFrameHeader(reinterpret_cast<uBYTE*>(channel.buffer), kFrame_Close, channel.id, 0);
  channel.bufferLength = kFrameHeaderSize;
  channel.state = kChan_Closing;
  Queue(channel);
}

void CQzConn::PeerClosed(CQzProc& channel) {
  channel.peerClosed = true;
  Finish(channel.receivePB, kLegacy_WrongState);
  fChannelsChanged = true;
  // Both close frames crossed: the channel is done and goes at the clean-up.
  if (channel.state == kChan_Closed) return;
  const bool closing = channel.state == kChan_Closing || channel.closeAfterWrite;
  // A frame half written goes out whole; its end says what follows.
  if (fWriting == &channel) {
    if (!closing) channel.state = kChan_PeerClosed;
    return;
  }
  fSendQueue.erase(std::remove(fSendQueue.begin(), fSendQueue.end(), &channel), fSendQueue.end());
  ClearWrite(channel);
  channel.smallLength = 0;
  channel.closeAfterWrite = false;
  if (closing) {
    // The owner's close waits on this channel: it ends here, and the peer needs no frame of it.
    channel.state = kChan_Closed;
    Finish(channel.sendPB, 0);
  } else {
    // Unlinked at the clean-up, its owner closes it; a send that never started is refused.
    channel.state = kChan_PeerClosed;
    Finish(channel.sendPB, kLegacy_WrongState);
  }
}

void CQzConn::DropUnstartedSend(CQzProc& channel) {
  fSendQueue.erase(std::remove(fSendQueue.begin(), fSendQueue.end(), &channel), fSendQueue.end());
  ClearWrite(channel);
  channel.state = channel.receivePB ? kChan_Receiving : kChan_Idle;
}

void CQzConn::Abort(CQzProc& channel) {
  Finish(channel.receivePB, kLegacy_Aborted);
  if (fReading == &channel && fReadMode == kRead_Direct) fTarget = nullptr;
  // A frame half written cannot be taken back without throwing the peer out of step: it runs to
  // its end unseen and the channel is idle once it is out. A message not started is dropped; an
  // open or close frame still goes, or the peer never learns of it.
  if (fWriting == &channel)
    KeepRest(channel);
  else if (channel.state == kChan_Sending)
    DropUnstartedSend(channel);
  Finish(channel.sendPB, kLegacy_Aborted);
  if (channel.state == kChan_Receiving) channel.state = kChan_Idle;
}

void CQzConn::ForgetBlock(CQzProc& channel, CommPB* pb) {
  if (channel.receivePB == pb && pb) {
    if (fReading == &channel && fReadMode == kRead_Direct) fTarget = nullptr;  // its buffer goes with it
    channel.receivePB = nullptr;
    if (channel.state == kChan_Receiving) channel.state = kChan_Idle;
  }
  if (channel.sendPB == pb && pb) {
    // The block's memory, and the message's beyond the buffer, go with it.
    if (fWriting == &channel)
      KeepRest(channel);
    else if (channel.state == kChan_Sending)
      DropUnstartedSend(channel);
    channel.sendPB = nullptr;
  }
}

void CQzConn::KeepRest(CQzProc& channel) {
  // A frame half written must go out whole or the peer loses step; the caller's memory is no
  // longer ours to read once its block is gone.
  if (channel.restLength > 0 && channel.rest && channel.rest != channel.ownedRest.data()) {
    channel.ownedRest.assign(channel.rest, channel.rest + channel.restLength);
    channel.rest = channel.ownedRest.data();
  }
}

CQzProc* CQzConn::TakePending() {
  if (fPending.empty()) return nullptr;
  CQzProc* channel = fPending.front();
  fPending.pop_front();
  fActive.push_back(channel);
  return channel;
}

void CQzConn::WriteDone(CQzProc& channel) {
  ClearWrite(channel);
  if (channel.closeAfterWrite) {
    channel.closeAfterWrite = false;
    QueueClose(channel);
    return;
  }
  switch (channel.state) {
    case kChan_Opening:
    case kChan_Sending:
      channel.state = channel.receivePB ? kChan_Receiving : kChan_Idle;
      Finish(channel.sendPB, 0);
      break;
    case kChan_Closing:
      channel.state = kChan_Closed;
      Finish(channel.sendPB, 0);
      fChannelsChanged = true;
      break;
    default:
      Finish(channel.sendPB, 0);
      // Closed by the peer, or by both sides, while the frame went out: kept linked until now.
      if (channel.state == kChan_Closed || channel.state == kChan_PeerClosed) fChannelsChanged = true;
      break;
  }
}

sLONG CQzConn::Step() {
  fChannelsChanged = false;
  sLONG result = kStep_Idle;
  bool moved = false;
  if (recvState == kRecv_Dead) {
    // Held for a reconnecting client (server) until it comes back or the time runs out.
    if (removeQuietly) return kStep_Remove;
    if (Now() - fHeldSinceMs > fHoldMs) {
      Drop(kDrop_ReadFailed);
      return kStep_Remove;
    }
    return kStep_Idle;
  }
  if (connState == kConn_Greet || connState == kConn_Connecting || recvState == kRecv_Greeting) {
    result = StepGreeting();
    if (result != kStep_Moved && result != kStep_Idle) return result;
    moved = result == kStep_Moved;
    if (connState != kConn_Idle && connState != kConn_Writing) return moved ? kStep_Moved : kStep_Idle;
  }
  if (connState == kConn_Idle || connState == kConn_Writing) {
    result = StepWrite();
    if (result == kStep_Remove || result == kStep_RemoveAndWalk) return result;
    moved = moved || result == kStep_Moved;
  }
  if (recvState != kRecv_Dead) {
    result = StepRead();
    if (result == kStep_Remove || result == kStep_RemoveAndWalk) return result;
    moved = moved || result == kStep_Moved;
  }
  if (removeQuietly) return kStep_Remove;
  if (recvState == kRecv_Dead) return kStep_Idle;
  // Held back by its own reader, the peer is not silent.
  if (moved || (recvState == kRecv_Header && Backlogged())) Activity();
  result = StepKeepAlive(moved);
  if (result == kStep_Remove) return result;
  if (fChannelsChanged) {
    CleanUp();
    if (fActive.empty() && fPending.empty()) {
      if (sock) sock->Close();
      return kStep_Remove;
    }
  }
  return moved ? kStep_Moved : kStep_Idle;
}

sLONG CQzConn::StepGreeting() {
  if (connState == kConn_Greet) {
    if (!sock || sock->IsClosed()) {
      Drop(kDrop_GoneBeforeGreeting);
      return kStep_Remove;
    }
    if (fGreetingRead == 0) {
      MakeGreeting(fGreeting, session.publishedPString);
      // The token frame rides with the greeting: a client that reconnects names it.
      PutFrameHeader(fGreeting + kGreetingSize, kFrame_Reconnect, 0, token);
      std::memcpy(fGreeting + kGreetingSize + 8, kTokenMarker, 4);
      fGreetingLength = kGreetingSize + kFrameHeaderSize;
      fGreetingRead = 1;
    }
    const sLONG written = sock->Write(fGreeting, fGreetingLength);
    if (written < 0) {
      Drop(kDrop_GreetingWriteFailed);
      return kStep_Remove;
    }
    if (written == 1) return kStep_Idle;
    connState = kConn_Idle;
    recvState = kRecv_Header;
    return kStep_Moved;
  }
  if (connState == kConn_Connecting) {
    const sLONG connected = sock ? sock->ConnectStep(peer) : -1;
    if (connected == 1) return kStep_Idle;
    if (connected != 0) {
      Drop(kDrop_ConnectFailed);
      return kStep_RemoveAndWalk;
    }
    connState = kConn_AwaitGreeting;
    recvState = kRecv_Greeting;
    fGreetingRead = 0;
    fGreetingStartMs = Now();
  }
  // The greeting: 4 bytes that must say 72, then 68 that must start with version 2, read within
  // 10 seconds without holding the poll up.
  const sLONG want = fGreetingRead < 4 ? 4 : kGreetingSize;
  const sLONG got = sock->ReadExactly(fGreeting + fGreetingRead, want - fGreetingRead);
  if (got < 0 && fGreetingRead == 0) {
    Drop(kDrop_GreetingReadFailed);
    return kStep_RemoveAndWalk;
  }
  if (got == 1) {
    if (Now() - fGreetingStartMs > kGreetingReadMs) {
      Drop(kDrop_BadGreeting);
      return kStep_RemoveAndWalk;
    }
    return kStep_Idle;
  }
  if (got < 0 || ReadBE32(fGreeting) != uLONG(kGreetingSize) ||
      (want == kGreetingSize && ReadBE32(fGreeting + 4) != 2)) {
    Drop(kDrop_BadGreeting);
    return kStep_RemoveAndWalk;
  }
  fGreetingRead = want;
  if (want < kGreetingSize) return StepGreeting();
  const uBYTE length = std::min<uBYTE>(fGreeting[8], 63);
  publishedName[0] = length;
  std::memcpy(publishedName + 1, fGreeting + 9, length);
  connState = kConn_Idle;
  recvState = kRecv_Header;
  return kStep_Moved;
}

sLONG CQzConn::StepWrite() {
  bool moved = false;
  for (;;) {
    if (connState == kConn_Idle) {
      if (fKeepAliveWriting || fSendQueue.empty()) return moved ? kStep_Moved : kStep_Idle;
      fWriting = fSendQueue.front();
      fSendQueue.pop_front();
      connState = kConn_Writing;
    }
    CQzProc& channel = *fWriting;
    sLONG written;
    if (!channel.writingRest) {
      written = sock->Write(channel.buffer, channel.bufferLength);
      if (written == 0 && channel.restLength > 0) {
        // The rest leaves in a write of its own, at the next step.
        channel.writingRest = true;
        return kStep_Moved;
      }
    } else {
      written = sock->Write(channel.rest, channel.restLength);
    }
    if (written == 1) return moved ? kStep_Moved : kStep_Idle;
    if (written < 0) return Fail(kDrop_WriteFailed);
    moved = true;
    fWriting = nullptr;
    connState = kConn_Idle;
    WriteDone(channel);
  }
}

void CQzConn::StartMessage(CQzProc* channel, uLONG length) {
  fReading = channel;
  fMessageLength = length;
  fMessageRead = 0;
  fMismatch = false;
  fTarget = nullptr;
  fReadMode = kRead_Discard;
  if (!channel) return;
  if (channel->receivePB && channel->received.empty() && channel->receivePB->option != kRecv_AnyMessage) {
    if (uLONG(channel->receivePB->length) == length) {
      fReadMode = kRead_Direct;
      fTarget = static_cast<char*>(channel->receivePB->data);
    } else {
      fMismatch = true;
    }
    return;
  }
  channel->received.emplace_back();
  try {
    channel->received.back().data.resize(length);
    fTarget = channel->received.back().data.data();
    fReadMode = kRead_Queued;
  } catch (const std::bad_alloc&) {
    channel->received.pop_back();
    fMismatch = true;
  }
}

void CQzConn::FinishMessage() {
  CQzProc* channel = fReading;
  const sWORD mode = fReadMode;
  const bool lost = mode == kRead_Direct && !fTarget && fMessageLength > 0;
  fReading = nullptr;
  fTarget = nullptr;
  fReadMode = kRead_Discard;
  recvState = kRecv_Header;
  if (!channel) return;
  if (mode == kRead_Queued) {
    if (channel->received.empty() || channel->received.back().complete) return;
    channel->received.back().complete = true;
    // A receive that started while this message was arriving takes it now.
    if (channel->receivePB && channel->received.size() == 1) {
      CommPB* pb = channel->receivePB;
      channel->receivePB = nullptr;
      if (channel->state == kChan_Receiving) channel->state = kChan_Idle;
      Receive(*channel, *pb);
    }
    return;
  }
  // Read into the waiting receive's buffer, or discarded for it: its block is done. A buffer
  // whose receive gave up meanwhile took nothing.
  if (!channel->receivePB || lost || (mode == kRead_Discard && !fMismatch)) return;
  Finish(channel->receivePB, fMismatch ? kLegacy_SizeMismatch : 0);
  if (channel->state == kChan_Receiving) channel->state = kChan_Idle;
}

void CQzConn::AbandonMessage() {
  if (fReading && fReadMode == kRead_Queued && !fReading->received.empty() && !fReading->received.back().complete)
    fReading->received.pop_back();
  fReading = nullptr;
  fTarget = nullptr;
  fReadMode = kRead_Discard;
}

void CQzConn::ProcessHeader() {
  if (std::memcmp(fHeader + 8, "\x01\x02\x03\x04", 4) != 0) {
    if (client && fHeader[0] == kFrame_Reconnect && std::memcmp(fHeader + 8, kTokenMarker, 4) == 0)
      token = ReadBE32(fHeader + 4);
    else if (fActive.empty())
      fChannelsChanged = true;
    return;
  }
  uBYTE type = fHeader[0];
  const uWORD id = uWORD((fHeader[2] << 8) | fHeader[3]);
  const uLONG length = ReadBE32(fHeader + 4);
  if (type == kFrame_KeepAlive) type = kFrame_KeepAliveOld;
  if (type == kFrame_Reconnect) {
    if (client) return;
    // A client coming back names the token it was handed (a peer without one sends a filler):
    // never matched on its address alone, which another machine behind it may share.
    if (CQzConn* old = session.FindByToken(length, this)) {
      old->Adopt(*this);
      removeQuietly = true;
      return;
    }
    type = kFrame_Open;
  }
  if (type == kFrame_KeepAliveOld) {
    if (keepAlive == 0 || keepAlive > sLONG(length)) {
      keepAlive = sLONG(length);
      fAnswerDueMs = Now() + 1000;
    }
    return;
  }
  if (type != kFrame_Open && type != kFrame_Close && type != kFrame_Message) {
    // A kind of frame no peer of this layer sends: what it carries is skipped, so that the next
    // header is read where it starts.
    fSkip = length;
    if (length) recvState = kRecv_Skip;
    return;
  }
  bool pending = false;
  // A peer reuses the id of a channel it closed as soon as its close frame is out: that frame and
  // the next channel's open can come in one read, before the closed one is unlinked.
  CQzProc* channel = FindChannel(id, &pending, true);
  if (channel) {
    if (type == kFrame_Close) {
      PeerClosed(*channel);
      return;
    }
    if (type == kFrame_Open) return;
  } else if (type == kFrame_Open && !client) {
    channel = new CQzProc();
    channel->conn = this;
    channel->id = id;
    fPending.push_back(channel);
    fHighestPeerId = std::max(fHighestPeerId, id);
    return;
  }
  if (type != kFrame_Message || length == 0) {
    if (channel && type == kFrame_Message) {
      StartMessage(channel, 0);
      FinishMessage();
    }
    return;
  }
  if (!channel) {
    fSkip = length;
    recvState = kRecv_Skip;
    return;
  }
  // A length is checked before anything is reserved for it: a peer announcing gigabytes gets
  // the connection closed, not the memory. A message carries the request protocol's own header
  // beside a body that may be the largest allowed.
  if (uLONG8(length) > uLONG8(GetMaxRequestSize()) + kProtocolHeaderAllowance) {
    Drop(kDrop_StateMismatch);
    removeQuietly = true;
    return;
  }
  StartMessage(channel, length);
  recvState = kRecv_Message;
}

bool CQzConn::Backlogged() const {
  const uLONG8 limit = 2 * (uLONG8(GetMaxRequestSize()) + kProtocolHeaderAllowance);
  for (const auto* list : {&fActive, &fPending})
    for (const CQzProc* channel : *list) {
      uLONG8 queued = 0;
      for (const QzLegacyMessage& message : channel->received) queued += message.data.size();
      if (queued > limit) return true;
    }
  return false;
}

sLONG CQzConn::StepRead() {
  bool moved = false;
  for (sLONG rounds = 0; rounds < 64; ++rounds) {
    if (removeQuietly) return kStep_Remove;
    sLONG got;
    if (recvState == kRecv_Header) {
      // A peer that sends faster than its channel is read waits in its socket, not in our memory.
      if (Backlogged()) return moved ? kStep_Moved : kStep_Idle;
      got = sock->ReadExactly(fHeader, kFrameHeaderSize);
      if (got == 0) {
        moved = true;
        ProcessHeader();
        if (removeQuietly) return kStep_Remove;
        continue;
      }
    } else if (recvState == kRecv_Message) {
      sLONG count = sLONG(std::min<uLONG>(fMessageLength - fMessageRead, kSockBufferSize));
      char* into = fTarget ? fTarget + fMessageRead : gDiscarded;
      got = sock->ReadAvailable(into, count);
      if (got == 0 && count == 0) return moved ? kStep_Moved : kStep_Idle;
      if (got == 0) {
        moved = true;
        fMessageRead += uLONG(count);
        if (fMessageRead == fMessageLength) FinishMessage();
        continue;
      }
    } else if (recvState == kRecv_Skip) {
      sLONG count = sLONG(std::min<uLONG>(fSkip, kSockBufferSize));
      got = sock->ReadAvailable(gDiscarded, count);
      if (got == 0 && count == 0) return moved ? kStep_Moved : kStep_Idle;
      if (got == 0) {
        moved = true;
        if ((fSkip -= uLONG(count)) == 0) recvState = kRecv_Header;
        continue;
      }
    } else {
      return moved ? kStep_Moved : kStep_Idle;
    }
    if (got == 1) return moved ? kStep_Moved : kStep_Idle;
    return Fail(kDrop_ReadFailed);
  }
  return kStep_Moved;
}

sLONG CQzConn::StepKeepAlive(bool moved) {
  const uLONG8 now = Now();
  if (fKeepAliveWriting || (fAnswerDueMs && now >= fAnswerDueMs && connState == kConn_Idle)) {
    if (!fKeepAliveWriting) {
      PutFrameHeader(fKeepAliveFrame, kFrame_KeepAlive, 0, uLONG(keepAlive));
      fKeepAliveWriting = true;
      fAnswerDueMs = 0;
    }
    const sLONG written = sock->Write(fKeepAliveFrame, kFrameHeaderSize);
    if (written == 0) fKeepAliveWriting = false;
    if (written < 0) {
      Drop(kDrop_KeepAliveFailed);
      return kStep_Remove;
    }
  }
  if (keepAlive <= 0 || moved) return kStep_Idle;
  const uLONG8 interval = uLONG8(keepAlive) * 1000;
  if (now - fLastActivityMs <= interval) return kStep_Idle;
  if (fProbe == 0) {
    if (connState != kConn_Idle || fKeepAliveWriting) {
      if (fProbeStartMs == 0) fProbeStartMs = now;
      if (now - fProbeStartMs > interval) {
        Drop(kDrop_KeepAliveFailed);
        return kStep_Remove;
      }
      return kStep_Idle;
    }
    PutFrameHeader(fKeepAliveFrame, kFrame_KeepAlive, 0, uLONG(keepAlive));
    const sLONG written = sock->Write(fKeepAliveFrame, kFrameHeaderSize);
    if (written < 0) {
      Drop(kDrop_KeepAliveFailed);
      return kStep_Remove;
    }
    fKeepAliveWriting = written == 1;
    fProbe = -1;
    fProbeStartMs = 0;
    fLastActivityMs = now;
  } else if (fProbe == -1) {
    fProbe = -2;
    fLastActivityMs = now;
  } else {
    Drop(kDrop_Silent);
    return kStep_Remove;
  }
  return kStep_Idle;
}

sLONG CQzConn::Fail(sLONG reason) {
  if (client && LegacyGlobals().reconnect) {
    session.Diagnose("!IsCandidateForReconnection()", "QzConn", 938);
    const sWORD savedConn = connState;
    const sWORD savedRecv = recvState;
    if (Reconnect()) {
      Activity();
      LegacyGlobals().reconnected = true;
      CQzProc* writing = fWriting;
      fWriting = nullptr;
      bool again = false;
      for (CQzProc* channel : fActive) {
        Finish(channel->receivePB, kLegacy_Reconnected);
        if (channel->state == kChan_Receiving) channel->state = kChan_Idle;
        const bool kept = AbandonWrite(*channel);
        if (channel == writing) again = kept;
      }
      // Messages end with the lost socket; open and close frames go out on the new one, the
      // one that was half written first.
      fSendQueue.erase(std::remove_if(fSendQueue.begin(), fSendQueue.end(),
                                      [](CQzProc* channel) { return channel->state != kChan_Opening &&
                                                                    channel->state != kChan_Closing; }),
                       fSendQueue.end());
      if (again) RequeueFirst(*writing);
      AbandonMessage();
      connState = savedConn == kConn_Writing ? sWORD(kConn_Idle) : savedConn;
      recvState = savedRecv == kRecv_Greeting ? sWORD(kRecv_Greeting) : sWORD(kRecv_Header);
      return kStep_Moved;
    }
    connState = savedConn;
    recvState = savedRecv;
  }
  if (!client && token != 0) {
    // The client may come back with its token, whatever this process's own reconnection switch
    // says (that one is the client's): keep its channels a while.
    fHoldMs = sock && sock->peerClosed ? kHoldForClosedPeerMs : kHoldForReconnectMs;
    if (sock) sock->Close();
    recvState = kRecv_Dead;
    fHeldSinceMs = Now();
    return kStep_Idle;
  }
  Drop(reason);
  return kStep_Remove;
}

bool CQzConn::AbandonWrite(CQzProc& channel) {
  if (channel.closeAfterWrite) {
    channel.closeAfterWrite = false;
    QueueClose(channel);
    return true;
  }
  if (channel.state == kChan_Opening || channel.state == kChan_Closing) {
    ClearWrite(channel);
    PutFrameHeader(reinterpret_cast<uBYTE*>(channel.buffer),
                   channel.state == kChan_Opening ? kFrame_Open : kFrame_Close, channel.id, 0);
    channel.bufferLength = kFrameHeaderSize;
    return true;
  }
  Finish(channel.sendPB, kLegacy_Reconnected);
  if (channel.state == kChan_Sending) channel.state = channel.receivePB ? kChan_Receiving : kChan_Idle;
  ClearWrite(channel);
  return false;
}

void CQzConn::RequeueFirst(CQzProc& channel) {
  fSendQueue.erase(std::remove(fSendQueue.begin(), fSendQueue.end(), &channel), fSendQueue.end());
  fSendQueue.push_front(&channel);
}

bool CQzConn::Reconnect() {
  session.Diagnose("AUTOMATIC_RECONNECT", "QzConn", 367);
  if (sock) sock->Close();
  sock = std::make_unique<SockGen>();
  if (sock->Open(kSock_Stream) != 0) return false;
  sLONG step;
  while ((step = sock->ConnectStep(peer)) == 1) VSystem::Sleep(5);
  if (step != 0) return false;
  uBYTE frame[kFrameHeaderSize];
  PutFrameHeader(frame, kFrame_Reconnect, 1, token);
  if (token == 0) {
    frame[4] = uBYTE(kReconnectFrameFiller & 255);
    frame[5] = uBYTE(kReconnectFrameFiller >> 8);
    frame[6] = frame[7] = 0;
  }
  if (sock->Write(frame, kFrameHeaderSize) != 0) return false;
  fKeepAliveFrame[0] = kFrame_KeepAlive;
  return true;
}

void CQzConn::Adopt(CQzConn& fresh) {
  sock = std::move(fresh.sock);
  peerIPv4 = fresh.peerIPv4;
  // The client took the token of the greeting on its new socket.
  token = fresh.token;
  fHeldSinceMs = 0;
  // What the lost socket had half done is gone with it.
  if (CQzProc* writing = fWriting) {
    fWriting = nullptr;
    if (AbandonWrite(*writing)) RequeueFirst(*writing);
  }
  AbandonMessage();
  connState = kConn_Idle;
  recvState = kRecv_Header;
  fKeepAliveWriting = false;
  Activity();
}

void CQzConn::Drop(sLONG reason) {
  AbandonMessage();
  session.Report(this, fActive.empty() ? nullptr : fActive.front(), reason, sock ? sock->lastError : 0, peerIPv4);
  if (sock) sock->Close();
  recvState = kRecv_Dead;
  ReleaseChannels();
}

void CQzConn::CleanUp() {
  for (auto it = fActive.begin(); it != fActive.end();) {
    CQzProc* channel = *it;
    // One whose frame is half written stays for the write's end, which needs it.
    if ((channel->state != kChan_Closed && channel->state != kChan_PeerClosed && channel->state != kChan_Dead) ||
        channel == fWriting) {
      ++it;
      continue;
    }
    it = fActive.erase(it);
    fSendQueue.erase(std::remove(fSendQueue.begin(), fSendQueue.end(), channel), fSendQueue.end());
    if (fReading == channel) AbandonMessage();
    if (channel->state == kChan_Closed)
      delete channel;
    else
      channel->conn = nullptr;  // its owner closes it
  }
}

}  // namespace legacynet
