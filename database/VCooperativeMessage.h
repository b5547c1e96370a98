#pragma once
// The check of a user's name and password asked by a thread of the SQL server: it runs in the
// main task, where the structure's users are read and changed, and the thread waits for it.
#include <functional>

#include "platform/fundus/VMessage.h"
#include "platform/fundus/VString.h"

class VSecurityManager;

class VCooperativeMessage final : public nexa::VMessage {
 public:
  VCooperativeMessage(VSecurityManager* security, const nexa::VString& user, const nexa::VString& password);
  // Whether a user of the structure has that name and that password, and which.
  bool GetResult() const { return fResult; }
  nexa::sLONG GetUserID() const { return fUserID; }

 protected:
  ~VCooperativeMessage() override;
  void DoExecute() override;

 private:
  VSecurityManager* fSecurity;
  nexa::VString fUser;
  nexa::VString fPassword;
  nexa::sLONG fUserID = 0;
  bool fResult = false;
};

// Runs the message where the main task runs: at once from the main thread and its fibers (the
// language processes), else sent to the main task, waiting at most 30 s. False when it did not
// run (no main task, or none served it in time: it is then withdrawn).
bool RunInMainTask(nexa::VMessage* message);
// The same for a piece of work; false when it did not run.
bool RunFunctionInMainTask(std::function<void()> work);
