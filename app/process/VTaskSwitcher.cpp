#include "app/process/VTaskSwitcher.h"

#include "app/base/taskuser.h"
#include "runtime/QzProcessAPI.h"

taskuser* GetLiveProcessTaskUser(nexa::sLONG processNumber) {
  taskuser* record = GetProcessTaskUser(processNumber);
  return record && !record->IsEnded() && !record->IsAbortRequested() ? record : nullptr;
}

VTaskSwitcher::VTaskSwitcher(nexa::sLONG processNumber) : fProcessNumber(processNumber) {
  AdjustProcessBorrowCount(fProcessNumber, true);
  taskuser* record = processNumber == 0 ? nullptr : GetLiveProcessTaskUser(processNumber);
  if (processNumber != 0 && !record) return;
  fPrevious = GetCurrentTaskUser();
  SetCurrentTaskUser(record);
  fSwitched = true;
}

VTaskSwitcher::~VTaskSwitcher() {
  if (fSwitched) SetCurrentTaskUser(fPrevious);
  AdjustProcessBorrowCount(fProcessNumber, false);
}
