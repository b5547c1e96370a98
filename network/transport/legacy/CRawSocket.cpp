#include "network/transport/legacy/CRawSocket.h"

#include <algorithm>

#include "network/transport/legacy/CQzTcp.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace legacynet {

namespace {

enum : sLONG { kRawStep_Delete = 0, kRawStep_Idle = 1, kRawStep_Moved = 44, kRawStep_Ready = 66 };

bool InList(const std::list<CRawSocket*>& sockets, const CRawSocket* raw) {
  return std::find(sockets.begin(), sockets.end(), raw) != sockets.end();
}

void FinishRaw(CRawSocket& raw, sLONG result) {
  if (raw.currentPB) raw.currentPB->result = result;
  raw.currentPB = nullptr;
  raw.state = kRaw_Idle;
}

}  // namespace

sLONG CRawSocket::Step() {
  const uLONG8 now = VSystem::GetMilliseconds();
  switch (state) {
    case kRaw_New:
      state = kRaw_Idle;
      return kRawStep_Ready;
    case kRaw_Connecting: {
      const sLONG step = sock->ConnectStep(peer);
      if (step == 1) return kRawStep_Idle;
      FinishRaw(*this, step == 0 ? 0 : kLegacy_Broken);
      return step == 0 ? kRawStep_Ready : kRawStep_Delete;
    }
    case kRaw_Reading:
    case kRaw_Writing: {
      if (!currentPB) {
        state = kRaw_Idle;
        return kRawStep_Idle;
      }
      CommPB& pb = *currentPB;
      sLONG got;
      if (state == kRaw_Writing) {
        got = sock->Write(pb.data, pb.length);
      } else if (pb.length == 0) {
        sLONG count = 0;
        got = sock->ReadLine(pb.data, count);
        if (got == 0) pb.length = count;
      } else if (pb.length < 0) {
        sLONG count = -pb.length;
        got = sock->ReadAvailable(pb.data, count);
        if (got == 0 && count == 0) got = 1;
        if (got == 0) pb.length = count;
      } else {
        got = sock->ReadExactly(pb.data, pb.length);
      }
      if (got == 0) {
        FinishRaw(*this, 0);
        waitStartMs = now;
        return kRawStep_Moved;
      }
      if (got < 0) {
        FinishRaw(*this, kLegacy_Broken);
        return kRawStep_Delete;
      }
      if (!sock->blocked) {
        waitStartMs = now;
      } else if (now - waitStartMs >= uLONG8(inactivityTimeout) * 1000) {
        FinishRaw(*this, kLegacy_Broken);
        return kRawStep_Delete;
      }
      return kRawStep_Idle;
    }
    default:
      return kRawStep_Idle;
  }
}

bool StepRawSockets(CQzTcp&, std::list<CRawSocket*>& sockets, CommPB& pb) {
  bool movedAny = false;
  for (bool again = true; again;) {
    again = false;
    for (auto it = sockets.begin(); it != sockets.end();) {
      CRawSocket* raw = *it;
      const bool wasConnecting = raw->connecting && raw->state == kRaw_Connecting;
      const sLONG step = raw->Step();
      if (step == kRawStep_Delete) {
        it = sockets.erase(it);
        delete raw;
        continue;
      }
      if (step == kRawStep_Moved) {
        movedAny = again = true;
      } else if (step == kRawStep_Ready && !wasConnecting) {
        // An accepted socket goes to the caller; one the caller connected is already its own.
        pb.handle = raw;
        return movedAny;
      }
      ++it;
    }
  }
  return movedAny;
}

CRawSocket* FindRawSocket(CQzTcp& session, void* handle) {
  auto* raw = static_cast<CRawSocket*>(handle);
  if (!raw) return nullptr;
  return InList(session.rawSockets, raw) || InList(session.tlsRawSockets, raw) ? raw : nullptr;
}

void RunRawOperation(CQzTcp& session, CommPB& pb) {
  CRawSocket* raw = FindRawSocket(session, pb.handle);
  switch (pb.operation) {
    case kOp_RawPoll: {
      const bool moved = StepRawSockets(session, session.rawSockets, pb);
      const bool movedTls = session.securityLibrary && StepRawSockets(session, session.tlsRawSockets, pb);
      pb.transferred = moved || movedTls ? 1 : 0;
      break;
    }
    case kOp_RawConnect: {
      auto* address = static_cast<QzLegacyAddress*>(pb.address);
      if (!address) {
        pb.result = kLegacy_WrongState;
        break;
      }
      if (pb.tls) {
        // No TLS on these sockets yet: the connect fails rather than goes out in the clear.
        pb.result = kLegacy_Broken;
        break;
      }
      auto socket = std::make_unique<CRawSocket>();
      socket->sock = std::make_unique<SockGen>();
      if (socket->sock->Open(kSock_Stream) != 0) {
        pb.result = kLegacy_Broken;
        break;
      }
      socket->sock->trackBlocked = true;
      if (sLONG(pb.value) > 0) socket->sock->connectTimeout = sLONG(pb.value);
      socket->peer = *address;
      socket->state = kRaw_Connecting;
      socket->connecting = true;
      socket->currentPB = &pb;
      pb.handle = socket.get();
      pb.result = 1;
      session.rawSockets.push_back(socket.release());
      CommPB walk;
      StepRawSockets(session, session.rawSockets, walk);
      break;
    }
    case kOp_RawReceive:
    case kOp_RawSend:
      if (!raw) {
        pb.result = kLegacy_Broken;
      } else if (raw->state != kRaw_Idle) {
        pb.result = pb.operation == kOp_RawReceive ? kLegacy_ReceiveBusy : kLegacy_SendBusy;
      } else {
        raw->state = pb.operation == kOp_RawReceive ? kRaw_Reading : kRaw_Writing;
        raw->currentPB = &pb;
        raw->waitStartMs = VSystem::GetMilliseconds();
        pb.result = 1;
        if (pb.operation == kOp_RawReceive && pb.value == kRaw_Sync) {
          const sLONG step = raw->Step();
          if (step == 0) {
            session.rawSockets.remove(raw);
            session.tlsRawSockets.remove(raw);
            delete raw;
          }
        }
      }
      break;
    case kOp_RawClose:
      if (!raw) {
        pb.result = kLegacy_Broken;
        break;
      }
      session.rawSockets.remove(raw);
      session.tlsRawSockets.remove(raw);
      delete raw;
      break;
    case kOp_RawCheck: pb.result = raw ? 0 : kLegacy_Broken; break;
    case kOp_RawIsTls:
      pb.value = raw && raw->tls ? 1 : 0;
      if (!raw) pb.result = 1;
      break;
    case kOp_RawStartTls:
      // Not offered on these sockets: a caller asking for TLS never goes on in the clear.
      pb.result = kLegacy_Broken;
      break;
    case kOp_RawListen: {
      if (session.rawListener) break;
      session.rawListener = std::make_unique<SockGen>();
      sLONG error = session.rawListener->Open(kSock_Listen, pb.rawListenSocket);
      if (error == 0 && pb.rawListenSocket < 0) error = session.rawListener->Listen(session.alternatePort, session.rawBindAddress);
      if (error != 0) session.rawListener.reset();
      pb.result = error;
      if (pb.tls) pb.secondResult = kLegacy_Broken;
      break;
    }
    case kOp_RawStopListen:
      session.rawListener.reset();
      session.tlsRawListener.reset();
      break;
    case kOp_RawAccept: {
      if (!session.rawListener) break;
      std::unique_ptr<SockGen> accepted;
      sockaddr_in peer{};
      if (session.rawListener->Accept(accepted, &peer) == 0 && accepted) {
        auto* socket = new CRawSocket();
        socket->sock = std::move(accepted);
        socket->sock->trackBlocked = true;
        socket->peer.ip = peer.sin_addr.s_addr;
        socket->peer.port = peer.sin_port;
        session.rawSockets.push_back(socket);
      }
      StepRawSockets(session, session.rawSockets, pb);
      break;
    }
    case kOp_ReleaseRawBlock:
      if (raw && raw->currentPB && raw->currentPB != pb.data)
        session.Diagnose("(currentPB == pb) || (currentPB == NULL)", "altconn", 69);
      if (raw && raw->currentPB == pb.data) {
        raw->currentPB = nullptr;
        raw->state = kRaw_Idle;
      }
      break;
    default: break;
  }
}

}  // namespace legacynet
