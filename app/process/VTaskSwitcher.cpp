#include "app/process/VTaskSwitcher.h"

#include "app/base/taskuser.h"
#include "runtime/QzProcessAPI.h"

VTaskSwitcher::VTaskSwitcher(nexa::sLONG processNumber) : fProcessNumber(processNumber) {
  AdjustProcessBorrowCount(fProcessNumber, true);
  taskuser* record = processNumber == 0 ? nullptr : GetProcessTaskUser(processNumber);
  if (processNumber != 0 && (!record || record->IsEnded() || record->IsAbortRequested())) return;
  fPrevious = GetCurrentTaskUser();
  SetCurrentTaskUser(record);
  fSwitched = true;
}

VTaskSwitcher::~VTaskSwitcher() {
  if (fSwitched) SetCurrentTaskUser(fPrevious);
  AdjustProcessBorrowCount(fProcessNumber, false);
}
