#pragma once
// The client's side of client-to-client calls: registered under a name, it is told by a server
// message that calls wait, fetches them one by one and runs each through its runner. The loop
// waits at most two seconds at a time, so that a stop is seen.
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

class VQzRemoteClient;

class VClientToClientRemote {
 public:
  // method, parameter count, the serialised parameters; false when the call could not run.
  using Runner = std::function<bool(const nexa::VString& method, nexa::sLONG count, const std::vector<char>& data)>;

  explicit VClientToClientRemote(VQzRemoteClient& client);
  ~VClientToClientRemote();

  // The name to register under: the given one or the login name; '$' in front when hidden.
  static nexa::VString MakeRegistrationName(const nexa::VString& name, const nexa::VString& loginName, bool hidden);

  // Registers (request 74); false with an empty name or a failed request.
  bool StartClientToClient(const nexa::VString& name, bool hidden);
  const nexa::VString& GetRegistrationName() const { return fName; }
  // From the server message "c2c_notifyHasMethodToExecute".
  void NotifyMethodToExecute() { ++fPending; }
  // One turn of the loop: reads the server's messages for up to waitMs, then fetches and runs
  // the calls while notifications are pending. The calls run; false once a fetch failed.
  bool RunClientToClientLoop(nexa::sLONG waitMs, const Runner& run, nexa::sLONG* outCallsRun = nullptr);
  // Unregisters (request 75) unless stopFlag; false when not registered.
  bool StopClientToClient(bool stopFlag);

 private:
  VQzRemoteClient& fClient;
  nexa::VString fName;
  nexa::VString fLogin;
  nexa::sLONG fPending = 0;
  bool fRegistered = false;
  bool fFailed = false;
};
