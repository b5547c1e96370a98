#include "network/server/VQzServerShutdown.h"

#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

constexpr sLONG8 kNoticePeriodMs = 10000;
constexpr sLONG8 kNoticePeriodWithUserMs = 1000;
constexpr sLONG8 kFinalGraceMs = 10000;
constexpr sLONG8 kRecentMs = 3000;

sLONG8 Now() { return sLONG8(VSystem::GetMilliseconds()); }

// The wall-clock time of a moment of the program's clock.
VTime WallTimeOf(sLONG8 ms) {
  VTime time;
  VTime::Now(time);
  time.AddMilliseconds(ms - Now());
  return time;
}

VString FormatSeconds(sLONG8 ms) { return VString(std::to_string(std::max<sLONG8>(ms, 0) / 1000).c_str()); }

}  // namespace

VRefPtr<VShutdownAgent> VShutdownAgent::Copy() const {
  auto copy = VRefPtr<VShutdownAgent>::Adopt(new VShutdownAgent());
  copy->fShutdownMs = fShutdownMs;
  copy->fNoticeMs = fNoticeMs;
  copy->fMessage = fMessage;
  copy->fHasMessage = fHasMessage;
  copy->fClientMessage = fClientMessage;
  copy->fHasClientMessage = fHasClientMessage;
  copy->fRestartOperation = fRestartOperation;
  copy->fLastUser = fLastUser;
  copy->fRequester = fRequester;
  copy->fFinalNoticePending = false;
  return copy;
}

void VQzServerShutdown::ShutdownNow(const VString* message, VValueBag* restartOperation, const VUUID& lastUser,
                                    const VUUID& requester) {
  BeginShutdown(VShutdownAgent::kNoTime, message, nullptr, restartOperation, lastUser, requester);
}

void VQzServerShutdown::ShutdownAfter(sLONG seconds, const VString* message, const VString* clientMessage,
                                      VValueBag* restartOperation, const VUUID& lastUser, const VUUID& requester) {
  sLONG8 when = seconds > 0 ? Now() + sLONG8(seconds) * 1000 : VShutdownAgent::kNoTime;
  BeginShutdown(when, message, clientMessage, restartOperation, lastUser, requester);
}

void VQzServerShutdown::BeginShutdown(sLONG8 shutdownMs, const VString* message, const VString* clientMessage,
                                      VValueBag* restartOperation, const VUUID& lastUser, const VUUID& requester) {
  fHost->StopListening();
  auto agent = VRefPtr<VShutdownAgent>::Adopt(new VShutdownAgent());
  agent->fShutdownMs = shutdownMs;
  agent->fLastUser = lastUser;
  agent->fRequester = requester;
  if (message) {
    agent->fMessage = *message;
    agent->fHasMessage = true;
  }
  if (clientMessage || message) {
    agent->fClientMessage = clientMessage ? *clientMessage : *message;
    agent->fHasClientMessage = true;
  }
  agent->fRestartOperation.Set(restartOperation);
  agent->fNoticeMs = Now() + (lastUser.IsNull() ? kNoticePeriodMs : kNoticePeriodWithUserMs);
  agent->fFinalNoticePending = true;
  fHost->BroadcastServerMessage(MakeNotice(*agent, fHost->GetCountedClientCount(), false).Get());
  std::lock_guard<std::mutex> lock(fLock);
  fAgent = agent;
}

void VQzServerShutdown::RequestCancel(bool listenAgain) {
  std::lock_guard<std::mutex> lock(fLock);
  fCancelRequested = true;
  fListenAgain = listenAgain;
}

bool VQzServerShutdown::IsPending() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fAgent != nullptr;
}

VUUID VQzServerShutdown::GetRequester() const {
  std::lock_guard<std::mutex> lock(fLock);
  return fAgent ? fAgent->fRequester : VUUID();
}

VRefPtr<VValueBag> VQzServerShutdown::MakeShutdownNowToUser(sLONG count) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kQzMessage_ServerShutdown));
  bag->SetBool(VString("shutdown_now"), true);
  bag->SetLong(VString("user_count"), count);
  return bag;
}

VRefPtr<VValueBag> VQzServerShutdown::MakeNotice(const VShutdownAgent& agent, sLONG count, bool now) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kQzMessage_ServerShutdown));
  bag->SetLong(VString("user_count"), count);
  if (now) {
    bag->SetBool(VString("shutdown_now"), true);
  } else {
    if (agent.fShutdownMs != VShutdownAgent::kNoTime) bag->SetTime(VString("shutdown_time"), WallTimeOf(agent.fShutdownMs));
    if (agent.fHasMessage) bag->SetString(VString("message"), agent.fMessage);
    if (agent.fHasClientMessage) bag->SetString(VString("client_message"), agent.fClientMessage);
  }
  if (!agent.fLastUser.IsNull()) {
    bag->SetVUUID(VString("last_user_uuid"), agent.fLastUser);
    bag->SetBool(VString("last_user_is_alone"), fHost->IsOnlyClient(agent.fLastUser));
  }
  return bag;
}

void VQzServerShutdown::BroadcastCancelled() {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  bag->SetString(VString("kind"), VString(kQzMessage_ServerShutdown));
  bag->SetBool(VString("canceled"), true);
  fHost->BroadcastServerMessage(bag.Get());
}

void VQzServerShutdown::Quit(const VShutdownAgent& agent) { fHost->Quit(agent.fRestartOperation.Get()); }

void VQzServerShutdown::RunShutdownStep() {
  VRefPtr<VShutdownAgent> agent;
  bool cancel, listenAgain;
  {
    std::lock_guard<std::mutex> lock(fLock);
    agent = fAgent;
    cancel = fCancelRequested;
    listenAgain = fListenAgain;
    fCancelRequested = fListenAgain = false;
  }
  if (!agent) return;
  VRefPtr<VShutdownAgent> next;
  if (cancel) {
    fHost->EndShutdownProgress(true);
    BroadcastCancelled();
  } else {
    next = ShutdownStep(agent.Get());
  }
  {
    std::lock_guard<std::mutex> lock(fLock);
    if (fAgent == agent) fAgent = next;
  }
  if (cancel && listenAgain && !fHost->IsQuitRequested()) fHost->StartListening();
}

VRefPtr<VShutdownAgent> VQzServerShutdown::ShutdownStep(VShutdownAgent* agent) {
  sLONG count = fHost->GetCountedClientCount();
  sLONG8 now = Now();
  bool hasTime = agent->fShutdownMs != VShutdownAgent::kNoTime;
  bool recent = hasTime && now - agent->fShutdownMs < kRecentMs;
  bool hasUser = !agent->fLastUser.IsNull();
  VRefPtr<VShutdownAgent> same(agent);
  if (count == 0) {
    fHost->EndShutdownProgress(false);
    Quit(*agent);
    return nullptr;
  }
  if (count == 1 && hasUser) {
    fHost->AbortOtherClients(recent, agent->fLastUser);
    fHost->BroadcastServerMessage(MakeNotice(*agent, count, true).Get());
    return same;
  }
  if (hasTime && now >= agent->fShutdownMs) {
    if (agent->fFinalNoticePending) {
      fHost->BroadcastServerMessage(MakeNotice(*agent, count, true).Get());
      VRefPtr<VShutdownAgent> next = agent->Copy();
      next->fShutdownMs = now + kFinalGraceMs;
      return next;
    }
    if (!hasUser) {
      fHost->EndShutdownProgress(false);
      Quit(*agent);
      return nullptr;
    }
    fHost->AbortOtherClients(recent, agent->fLastUser);
    fHost->BroadcastServerMessage(MakeNotice(*agent, count, true).Get());
    return same;
  }
  VString text = agent->fMessage;
  if (text.IsEmpty() && !hasTime)
    text = VString(count == 1 ? "Waiting for one client to disconnect"
                              : "Waiting for {user_count} clients to disconnect");
  else if (text.IsEmpty())
    text = VString(count == 1 ? "The server will shut down in {seconds} seconds; one client is connected"
                              : "The server will shut down in {seconds} seconds; {user_count} clients are connected");
  std::string filled = text.ToUTF8();
  auto replace = [&filled](const std::string& key, const std::string& value) {
    for (size_t at = filled.find(key); at != std::string::npos; at = filled.find(key, at + value.size()))
      filled.replace(at, key.size(), value);
  };
  replace("{user_count}", std::to_string(count));
  if (hasTime) replace("{seconds}", FormatSeconds(agent->fShutdownMs - now).ToUTF8());
  if (fHost->ShowShutdownProgress(agent->fShutdownMs, count, VString(filled.c_str()))) {
    fHost->EndShutdownProgress(true);
    BroadcastCancelled();
    fHost->StartListening();
    return nullptr;
  }
  if (now >= agent->fNoticeMs) {
    fHost->BroadcastServerMessage(MakeNotice(*agent, count, false).Get());
    VRefPtr<VShutdownAgent> next = agent->Copy();
    next->fShutdownMs = agent->fShutdownMs;
    next->fNoticeMs = now + (hasUser ? kNoticePeriodWithUserMs : kNoticePeriodMs);
    return next;
  }
  return same;
}
