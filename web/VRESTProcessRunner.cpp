#include "web/VRESTProcessRunner.h"

#include "app/base/taskuser.h"
#include "database/VComponentBridgeDBQz.h"
#include "platform/fundus/VTask.h"
#include "web/VQzWebProcess.h"
#include "web/VQzWebSessionManager.h"

namespace {

constexpr nexa::sLONG kRESTIdleSeconds = 10;
const char* const kRESTProcessName = "REST";

VDBLanguageContext* RESTProcessLanguage() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetLanguageContext() : nullptr;
}

}  // namespace

void VWebMessage_RunREST::DoExecute() {
  if (VDBLanguageContext* context = RESTProcessLanguage()) fWork(context);
}

bool RunInRESTProcess(const std::string& sessionID, const std::function<void(VDBLanguageContext*)>& work) {
  VQzWebSessionManager& manager = VQzWebSessionManager::Get();
  VQzWebProcess* process = sessionID.empty()
                               ? manager.RetainIdleOrNewProcess(kRESTIdleSeconds, kRESTProcessName)
                               : manager.RetainContextProcess(sessionID, kRESTIdleSeconds, kRESTProcessName);
  if (!process) return false;
  bool ran = false;
  nexa::VRefPtr<nexa::VTask> task = process->RetainTask();
  if (task && task.Get() == nexa::VTask::GetCurrent()) {
    // Asked from inside that process: the work runs in place.
    if (VDBLanguageContext* context = RESTProcessLanguage()) {
      work(context);
      ran = true;
    }
  } else if (task) {
    auto message = nexa::VRefPtr<VWebMessage_RunREST>::Adopt(new VWebMessage_RunREST(work));
    ran = process->ExecuteMessage(message.Get()) == 0 && message->IsExecuted();
  }
  manager.ReleasePooledProcess(process);
  return ran;
}

void InstallRESTProcessRunner() { VComponentBridgeDBQz::SetRESTProcessRunner(&RunInRESTProcess); }
