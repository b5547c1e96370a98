#include "app/process/VOnEventCallBackController.h"

#include <map>
#include <memory>

#include "app/base/VQzEvent.h"
#include "app/process/QzLanguageProcess.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr size_t kStackSize = 16 * 1024 * 1024;
constexpr nexa::uWORD kInputMask = (1u << kQzMouseDown) | (1u << kQzKeyDown);
constexpr nexa::uLONG kWaitTicks = 10;  // how soon an uninstall is seen

std::map<const void*, std::unique_ptr<VOnEventCallBackController>>& Controllers() {
  static std::map<const void*, std::unique_ptr<VOnEventCallBackController>> controllers;
  return controllers;
}

}  // namespace

VOnEventCallBackController& VOnEventCallBackController::ForDatabase(const void* database) {
  auto& slot = Controllers()[database];
  if (!slot) {
    slot = std::make_unique<VOnEventCallBackController>();
    SetInputEventObserver(&VOnEventCallBackController::ObserveInputEvent);
  }
  return *slot;
}

bool VOnEventCallBackController::IsRunning() const {
  return fProcess > 0 && !fStop && ProcessExists(fProcess) && GetProcessSerial(fProcess) == fSerial;
}

bool VOnEventCallBackController::InstallMethod(const VString& processName, const VString& method,
                                               MethodRunner runner) {
  fMethod = method;
  fRunner = std::move(runner);
  if (IsRunning()) return true;
  fStop = false;
  const sLONG options = kNewProcessOptions + ProcessKindForName(processName);
  const sLONG number = CreateLanguageProcess(&VOnEventCallBackController::Loop, processName, kOnEventProcessKind,
                                             options, kStackSize, this, true);
  if (number < 1) {
    fProcess = 0;
    return false;
  }
  fProcess = number;
  fSerial = GetProcessSerial(number);
  return true;
}

void VOnEventCallBackController::Uninstall() {
  if (!IsRunning()) return;
  fStop = true;
  if (taskuser* record = GetProcessTaskUser(fProcess)) record->SetAbortRequested(true);
}

void VOnEventCallBackController::ObserveInputEvent(const QzEventRecord& record) {
  if (record.what != kQzMouseDown && record.what != kQzKeyDown) return;
  for (auto& [database, controller] : Controllers())
    if (controller->IsRunning()) PostEventRecordToProcess(record, controller->fProcess);
}

void VOnEventCallBackController::Loop(taskuser* record) {
  auto* controller = static_cast<VOnEventCallBackController*>(record->GetEntryData());
  while (controller && !controller->fStop && !record->IsAbortRequested()) {
    nexa::VRefPtr<VQzEvent> event = WaitNextProcessEvent(kWaitTicks, kInputMask);
    if (!event || controller->fStop || record->IsAbortRequested()) continue;
    const nexa::sWORD kind = event->GetKind();
    if (kind != kQzMouseDown && kind != kQzKeyDown) continue;
    // The method reads the event it runs for as the process's current event.
    SetCurrentEvent(event.Get());
    if (controller->fRunner) controller->fRunner(record, controller->fMethod);
    SetCurrentEvent(nullptr);
  }
}
