#pragma once
// The web processes that run the engine's REST calls: a pooled one for a user's authentication,
// the one of the client's session for its method calls. The engine's thread waits for the work.
#include <functional>
#include <string>

#include "web/VWebMessage.h"

class VWebMessage_RunREST final : public VWebMessage {
 public:
  explicit VWebMessage_RunREST(std::function<void(VDBLanguageContext*)> work)
      : VWebMessage(nullptr), fWork(std::move(work)) {}

 protected:
  void DoExecute() override;

 private:
  std::function<void(VDBLanguageContext*)> fWork;
};

// Runs the work in a web process named "REST" kept 10 s idle: the session's (its identifier
// given, made when it has none) or any pooled one. False when no process could take it.
bool RunInRESTProcess(const std::string& sessionID, const std::function<void(VDBLanguageContext*)>& work);
// Hands RunInRESTProcess to the engine's application bridge.
void InstallRESTProcessRunner();
