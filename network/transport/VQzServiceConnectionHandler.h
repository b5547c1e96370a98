#pragma once
// The client's message connection: a second connection on which the server pushes its message
// boxes. Boxes from it and from ahead of replies are executed strictly in box-number order; one
// that comes early waits for its predecessor.
#include <functional>
#include <string>
#include <vector>

#include "network/protocol/QzTransport.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VUUID.h"

class VQzConnection;

class VQzServiceConnectionHandler {
 public:
  using Executor = std::function<void(VServerMessageBox* box)>;

  // connection may be null (only boxes from replies are ordered then); adopted.
  VQzServiceConnectionHandler(VQzConnection* connection, bool needsSwap, Executor execute,
                              VServerMessageBoxObserver* observer = nullptr);
  ~VQzServiceConnectionHandler();
  VQzServiceConnectionHandler(const VQzServiceConnectionHandler&) = delete;
  VQzServiceConnectionHandler& operator=(const VQzServiceConnectionHandler&) = delete;

  // Connects with the client's identity and registers the connection as its message receiver
  // (request 15, proven by the client's server-user UUID); null when either failed.
  static VQzServiceConnectionHandler* CreateMessageConnection(const QzServerAddress& address,
                                                              const std::string& pinnedFingerprint,
                                                              const nexa::VUUID& identity,
                                                              const nexa::VUUID& serverUserUUID, Executor execute,
                                                              VServerMessageBoxObserver* observer = nullptr);

  // Reads what arrives within the time-out (0: returns at once when nothing waits) and executes
  // the boxes in turn. False once the connection failed.
  bool PollMessageConnection(nexa::sLONG timeoutMs);
  void OnServerMessageBox(VServerMessageBox* box);
  nexa::uLONG GetLastBoxNumber() const { return fLastBox; }

 private:
  VQzConnection* fConnection;  // owned
  bool fNeedsSwap;
  Executor fExecute;
  nexa::VRefPtr<VServerMessageBoxObserver> fObserver;
  bool fStarted = false;
  bool fFailed = false;
  // A header begun in one poll is finished in a later one: what came of it stays here.
  char fHeader[6] = {};
  nexa::VSize fHeaderFill = 0;
  nexa::uLONG fLastBox = 0;
  std::vector<nexa::VRefPtr<VServerMessageBox>> fWaiting;
};
