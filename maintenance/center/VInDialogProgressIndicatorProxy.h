#pragma once
// The progress of a run reported into a page of the maintenance center: the page shows it on its
// form timer and its stop flag ends the run at its next step.
#include "platform/fundus/VProgressIndicator.h"

class MSC_ActivityAnalysis;

class VInDialogProgressIndicatorProxy : public nexa::VProgressIndicator {
 public:
  // The page must outlive the proxy (it is not retained).
  explicit VInDialogProgressIndicatorProxy(MSC_ActivityAnalysis* page) : fPage(page) {}

 protected:
  void DoBeginSession() override;
  // The percent of the current session, then the other processes run; false once the page asks
  // the run to stop.
  bool DoProgress() override;
  void DoEndSession() override;
  bool DoIsInterrupted() const override;

 private:
  MSC_ActivityAnalysis* fPage;
};
