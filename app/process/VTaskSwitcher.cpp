#include "app/process/VTaskSwitcher.h"

#include "runtime/QzProcessAPI.h"

VTaskSwitcher::VTaskSwitcher(nexa::sLONG processNumber) : fProcessNumber(processNumber) {
  AdjustProcessBorrowCount(fProcessNumber, true);
}

VTaskSwitcher::~VTaskSwitcher() { AdjustProcessBorrowCount(fProcessNumber, false); }
