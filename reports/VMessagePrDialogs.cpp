#include "reports/VMessagePrDialogs.h"

#include <optional>

#include "app/base/taskuser.h"
#include "app/process/VTaskSwitcher.h"
#include "platform/fundus/VTask.h"
#include "platform/vuzorere/printing/PrintingManager.h"

void VMessagePrDialog::DoExecute() {
  // The asking process lends its context (its forms, variables and language context) and is
  // not resumed while the dialog is up.
  std::optional<VTaskSwitcher> asking;
  if (fProcess > 0 && (!GetCurrentTaskUser() || GetCurrentTaskUser()->GetProcessNumber() != fProcess))
    asking.emplace(fProcess);
  fResult = RunDialog(fRecord);
}

bool VMessagePrJobDialog::RunDialog(vuzorere::Handle record) { return vuzorere::PrJobDialog(record); }

bool VMessagePrStlDialog::RunDialog(vuzorere::Handle record) { return vuzorere::PrStlDialog(record); }

bool RunPrDialogOnMainTask(VMessagePrDialog* message) {
  if (!message) return false;
  nexa::VTask* self = nexa::VTask::GetCurrent();
  nexa::VTask* main = nexa::VTask::GetMain();
  // Every language process is a fiber of the main task's thread: the dialog is already where the
  // main task runs.
  if (self == main || (self && self->GetStyle() != nexa::eTaskStylePreemptive)) {
    message->Execute();
    return message->GetResult();
  }
  if (!main) return false;
  // A dialog stays up for as long as its user takes: no time limit.
  if (!message->SendTo(main, -1) && (message->Cancel() || !message->WaitExecuted(-1))) return false;
  return message->GetResult();
}
