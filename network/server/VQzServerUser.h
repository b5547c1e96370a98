#pragma once
// One connected client machine on the server: what it said about itself at connection, its
// login nonce, the processes that serve it and its outgoing box of server messages.
#include <atomic>
#include <mutex>
#include <string>

#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"

class VQzServer;
class VQzConnection;

class VQzServerUser : public nexa::VRefCountable {
 public:
  VQzServerUser(VQzServer* server, const nexa::VUUID& identity, nexa::VValueBag* connectionBag);

  const nexa::VUUID& GetIdentity() const { return fIdentity; }
  const nexa::VUUID& GetUUID() const { return fUUID; }
  nexa::sLONG GetClientNumber() const { return fClientNumber; }
  void SetClientNumber(nexa::sLONG number) { fClientNumber = number; }
  nexa::VString GetUserName() const;
  nexa::VString GetHostName() const;
  nexa::VString GetHostIP() const;
  nexa::sLONG GetHostType() const;  // "host_type" of the bag, 1 when absent
  // The run of the client program this connection belongs to, as the client gave it; empty for
  // a client that gives none.
  nexa::VString GetProgramID() const;
  // When the client connected.
  const nexa::VTime& GetLoginTime() const { return fLoginTime; }

  // The nonce of this client's logins, and the counters its proofs may still use.
  const std::string& GetLoginNonce() const { return fNonce; }
  // Takes the counter of a proof: false when it is not above every one taken before.
  bool TakeLoginCounter(nexa::uLONG counter);
  // Consecutive refused logins, for the delay of the next refusal.
  nexa::sLONG CountRefusedLogin();
  void ResetRefusedLogins();

  // Server messages: posted into the box, sent ahead of the next reply to this client.
  void PostServerMessage(nexa::VValueBag* bag);
  // 0, or -50 when a receiver is already registered.
  nexa::sWORD SetMessageReceiver(VQzConnection* connection);
  bool HasMessageReceiver() const;
  bool IsMessageReceiver(const VQzConnection* connection) const;
  // Sends the pending messages on the message connection when the client has one.
  void PushServerMessages();
  // Sends the box (when it holds messages) on the connection with the status 32765; a failed
  // send drops the box and every later message. The transport status.
  nexa::sWORD SendPendingMessages(VQzConnection* connection);
  // One past the number of the last box this client is sent, counting the pending one: what it
  // must have taken in before it uses what a reply tells it (0 when nothing can reach it).
  nexa::uLONG GetMessageStamp() const;

  // Processes that serve this client; the count after the change.
  nexa::sLONG AddProcess();
  nexa::sLONG RemoveProcess();
  nexa::sLONG GetProcessCount() const;

 protected:
  ~VQzServerUser() override;

 private:
  mutable std::mutex fLock;
  [[maybe_unused]] VQzServer* fServer;  // not retained
  nexa::VUUID fIdentity;
  nexa::VUUID fUUID;
  nexa::sLONG fClientNumber = 0;
  nexa::VRefPtr<nexa::VValueBag> fBag;
  std::string fNonce;
  nexa::uLONG fLastCounter = 0;
  bool fCounterTaken = false;
  nexa::sLONG fRefused = 0;
  nexa::VRefPtr<VServerMessageBox> fBox;  // null after a failed send
  VQzConnection* fReceiver = nullptr;    // retained
  std::atomic<bool> fPushing{false};
  nexa::sLONG fProcesses = 0;
  nexa::VTime fLoginTime;
};
