#pragma once
// Raw sockets of the legacy transport: plain byte streams without frames, for callers that
// speak their own protocol over them (lines, exact counts, what is there).
#include <list>
#include <memory>

#include "network/transport/legacy/SockGen.h"

namespace legacynet {

class CQzTcp;

enum : nexa::sWORD { kRaw_New = 0, kRaw_Idle = 1, kRaw_Reading = 2, kRaw_Writing = 3, kRaw_Connecting = 5 };

class CRawSocket {
 public:
  nexa::sWORD state = kRaw_New;
  std::unique_ptr<SockGen> sock;
  bool tls = false;
  CommPB* currentPB = nullptr;
  nexa::uLONG8 waitStartMs = 0;
  QzLegacyAddress peer;
  bool connecting = false;  // the caller started a connect on it
  nexa::sLONG inactivityTimeout = 15;  // seconds
  nexa::sLONG delivered = 0;           // bytes of the current read given so far

  // 66 handed out (or connected), 44 moved data, 1 nothing, 0 to be deleted.
  nexa::sLONG Step();
};

// One walk of a list, repeated while a step moved data; true when one did.
bool StepRawSockets(CQzTcp& session, std::list<CRawSocket*>& sockets, CommPB& pb);
CRawSocket* FindRawSocket(CQzTcp& session, void* handle);
// Operations 13 to 39 of the raw family.
void RunRawOperation(CQzTcp& session, CommPB& pb);

}  // namespace legacynet
