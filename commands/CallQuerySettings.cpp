#include "commands/CallQuerySettings.h"

VQuerySettings& DefaultQuerySettingsOrLocal(const CommandCall& call, VQuerySettings& local) {
  VQuerySettings* defaults = GetDefaultQuerySettings(call);
  return defaults ? *defaults : local;
}

void CopyDefaultQuerySettings(const CommandCall& call, VQuerySettings& out) {
  const VQuerySettings* defaults = GetDefaultQuerySettings(call);
  if (defaults) out.CopyFrom(*defaults);
}

void FreshQuerySettings(const CommandCall& call, VQuerySettings& out) {
  const VQuerySettings* defaults = GetDefaultQuerySettings(call);
  out.SetLockFound(defaults && defaults->GetLockFound());
}

StDefaultSearchIn::StDefaultSearchIn(VQuerySettings& settings, nexa::uBYTE mode)
    : fSettings(settings), fPrevious(settings.GetSearchIn()) {
  fSettings.IncrementChangeCount();
  fSettings.SetSearchIn(mode);
}

StDefaultSearchIn::~StDefaultSearchIn() {
  fSettings.IncrementChangeCount();
  fSettings.SetSearchIn(fPrevious);
}
