#include "sql/VMessage_CheckForStructureUpdate.h"

#include "app/base/VQzControllerTask.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBase.h"
#include "sql/VComponentBridgeSQL.h"

bool VMessage_CheckForStructureUpdate::CheckApplicationStructure(nexa::uBYTE, nexa::VRefCountable*) {
  auto* host = dynamic_cast<VQzDatabase_application_impl*>(VComponentBridgeSQL::Get().GetHost());
  nexa::CDBQzBase* engine = host ? host->GetEngineDatabase() : nullptr;
  if (!engine) return false;
  bool changed = false;
  host->SyncStructureChanges(false, &changed);
  return changed;
}

void VMessage_CheckForStructureUpdate::DoExecute() { fUpdated = CheckApplicationStructure(fMode, fStamp.Get()); }

bool CheckForStructureUpdate(nexa::uBYTE mode, nexa::VRefCountable* stamp) {
  if (!VComponentBridgeSQL::Get().GetHost()) return false;
  VQzControllerTask* controller = VQzControllerTask::Get();
  nexa::VTask* task = controller ? controller->GetTask() : nullptr;
  if (!task) return VMessage_CheckForStructureUpdate::CheckApplicationStructure(mode, stamp);
  auto message = nexa::VRefPtr<VMessage_CheckForStructureUpdate>::Adopt(
      new VMessage_CheckForStructureUpdate(controller, mode, stamp));
  if (!message->SendTo(task)) {
    // Nobody runs the controller's messages now: the check runs here.
    if (message->Cancel()) return VMessage_CheckForStructureUpdate::CheckApplicationStructure(mode, stamp);
    message->WaitExecuted(-1);
  }
  return message->GetUpdated();
}

void CheckForStructureUpdateAfterChange() { CheckForStructureUpdate(0); }
