#include "database/VCooperativeMessage.h"

#include "platform/fundus/VTask.h"
#include "security/VSecurityManager.h"

namespace {

constexpr nexa::sLONG kMainTaskWaitMs = 30000;

class CooperativeWorkMessage final : public nexa::VMessage {
 public:
  explicit CooperativeWorkMessage(std::function<void()> work) : fWork(std::move(work)) {}

 protected:
  void DoExecute() override { fWork(); }

 private:
  std::function<void()> fWork;
};

}  // namespace

VCooperativeMessage::VCooperativeMessage(VSecurityManager* security, const nexa::VString& user,
                                         const nexa::VString& password)
    : fSecurity(security), fUser(user), fPassword(password) {}

VCooperativeMessage::~VCooperativeMessage() {
  fPassword.Clear();
}

void VCooperativeMessage::DoExecute() {
  fUserID = fSecurity ? fSecurity->FindUserByNameAndPassword(fUser, fPassword, nullptr) : 0;
  fResult = fUserID != 0;
  fPassword.Clear();  // not kept past its check
}

bool RunInMainTask(nexa::VMessage* message) {
  if (!message) return false;
  if (nexa::VTask::GetCurrent()->GetStyle() != nexa::eTaskStylePreemptive) {
    message->Execute();
    return true;
  }
  nexa::VTask* main = nexa::VTask::GetMain();
  if (!main) return false;
  if (message->SendTo(main, kMainTaskWaitMs)) return true;
  // Withdrawn unless it began meanwhile, in which case its end is near.
  return !message->Cancel() && message->WaitExecuted(-1);
}

bool RunFunctionInMainTask(std::function<void()> work) {
  auto message = nexa::VRefPtr<CooperativeWorkMessage>::Adopt(new CooperativeWorkMessage(std::move(work)));
  return RunInMainTask(message.Get());
}
