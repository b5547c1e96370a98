#include "maintenance/center/VInDialogProgressIndicatorProxy.h"

#include "maintenance/center/VMaintenanceCenter.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

void VInDialogProgressIndicatorProxy::DoBeginSession() {
  if (!fPage) return;
  fPage->SetProgress(0);
  fPage->BeginProgress();
}

bool VInDialogProgressIndicatorProxy::DoProgress() {
  if (!fPage) return true;
  // The page keeps a signed byte: 0 to 100 fit, -1 stays "none".
  fPage->SetProgress(sLONG(sBYTE(uBYTE(sLONG(ComputePercentDone() * 100)))));
  // The page closes while the others run: its stop is read once they had their turn.
  YieldToScheduler();
  return !fPage->IsStopRequested();
}

bool VInDialogProgressIndicatorProxy::DoIsInterrupted() const { return fPage && fPage->IsStopRequested(); }

void VInDialogProgressIndicatorProxy::DoEndSession() {
  if (fPage) fPage->SetProgress(-1);
}
