#pragma once
// An orderly stop of the application server: it stops listening, tells every client it will
// shut down, repeats the notice while it waits, then either ends the wait (the last client left,
// the operator or a client cancelled) or disconnects the clients and asks the program to quit.
// The server task advances a pending shutdown once per round. Times are milliseconds of the
// program's clock, so that a virtual clock drives a shutdown in tests.
#include <functional>
#include <mutex>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"

// What a shutdown does to the server and the program.
class IServerShutdownHost {
 public:
  virtual ~IServerShutdownHost() = default;
  virtual nexa::sLONG GetCountedClientCount() = 0;
  virtual bool IsOnlyClient(const nexa::VUUID& user) = 0;
  virtual void BroadcastServerMessage(nexa::VValueBag* bag) = 0;
  virtual void StopListening() = 0;
  virtual void StartListening() = 0;
  // Ends every client but the asking user.
  virtual void AbortOtherClients(bool recent, const nexa::VUUID& user) = 0;
  // The operator's view of the wait: true when the operator interrupted it.
  virtual bool ShowShutdownProgress(nexa::sLONG8 shutdownMs, nexa::sLONG count, const nexa::VString& text) = 0;
  virtual void EndShutdownProgress(bool cancelled) = 0;
  // The program quits, restarting with the operation when one is given.
  virtual void Quit(const nexa::VValueBag* restartOperation) = 0;
  virtual bool IsQuitRequested() { return false; }
};

// One pending shutdown; never changed once made: every step makes a new one.
class VShutdownAgent : public nexa::VRefCountable {
 public:
  static constexpr nexa::sLONG8 kNoTime = -1;

  nexa::sLONG8 fShutdownMs = kNoTime;  // when the clients are disconnected; none: when all left
  nexa::sLONG8 fNoticeMs = 0;          // when the next periodic notice is due
  nexa::VString fMessage;              // the operator's text
  bool fHasMessage = false;
  nexa::VString fClientMessage;
  bool fHasClientMessage = false;
  nexa::VRefPtr<nexa::VValueBag> fRestartOperation;  // "which_operation"... of the restart
  nexa::VUUID fLastUser;  // who asked, and may stay connected until the end
  nexa::VUUID fRequester;  // the client session that asked for it (request 91); null otherwise
  bool fFinalNoticePending = false;

  nexa::VRefPtr<VShutdownAgent> Copy() const;
};

class VQzServerShutdown {
 public:
  explicit VQzServerShutdown(IServerShutdownHost* host) : fHost(host) {}

  // requester: the client session that asked (null for the operator and the program itself).
  void ShutdownNow(const nexa::VString* message, nexa::VValueBag* restartOperation, const nexa::VUUID& lastUser,
                   const nexa::VUUID& requester = nexa::VUUID());
  void ShutdownAfter(nexa::sLONG seconds, const nexa::VString* message, const nexa::VString* clientMessage,
                     nexa::VValueBag* restartOperation, const nexa::VUUID& lastUser,
                     const nexa::VUUID& requester = nexa::VUUID());
  void BeginShutdown(nexa::sLONG8 shutdownMs, const nexa::VString* message, const nexa::VString* clientMessage,
                     nexa::VValueBag* restartOperation, const nexa::VUUID& lastUser,
                     const nexa::VUUID& requester = nexa::VUUID());
  // A client's answer (request 94): the next round cancels, listening again when asked.
  void RequestCancel(bool listenAgain);
  // One round of the server task.
  void RunShutdownStep();
  bool IsPending() const;
  // Who asked for the pending shutdown; null when none is pending or a client did not ask.
  nexa::VUUID GetRequester() const;

  // The one-user shutdown-now message.
  static nexa::VRefPtr<nexa::VValueBag> MakeShutdownNowToUser(nexa::sLONG count);

 private:
  nexa::VRefPtr<VShutdownAgent> ShutdownStep(VShutdownAgent* agent);
  nexa::VRefPtr<nexa::VValueBag> MakeNotice(const VShutdownAgent& agent, nexa::sLONG count, bool now);
  void BroadcastCancelled();
  void Quit(const VShutdownAgent& agent);

  IServerShutdownHost* fHost;
  mutable std::mutex fLock;
  nexa::VRefPtr<VShutdownAgent> fAgent;
  bool fCancelRequested = false;
  bool fListenAgain = false;
};
