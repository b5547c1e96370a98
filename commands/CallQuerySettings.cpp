#include "commands/CallQuerySettings.h"

VQuerySettings& DefaultQuerySettingsOrLocal(const CommandCall& call, VQuerySettings& local) {
  VQuerySettings* defaults = GetDefaultQuerySettings(call);
  return defaults ? *defaults : local;
}

void NoteQuerySettingsChange(VQuerySettings& settings) { settings.IncrementChangeCount(); }

void CopyDefaultQuerySettings(const CommandCall& call, VQuerySettings& out) {
  const VQuerySettings* defaults = GetDefaultQuerySettings(call);
  if (defaults) out.CopyFrom(*defaults);
}

void FreshQuerySettings(const CommandCall& call, VQuerySettings& out) {
  const VQuerySettings* defaults = GetDefaultQuerySettings(call);
  out.SetLockFound(defaults && defaults->GetLockFound());
}

StDefaultSearchIn::StDefaultSearchIn(VQuerySettings& settings, nexa::uBYTE mode) : fSettings(settings) {
  NoteQuerySettingsChange(fSettings);
  fSettings.SetSearchIn(mode);
}

StDefaultSearchIn::~StDefaultSearchIn() {
  NoteQuerySettingsChange(fSettings);
  fSettings.SetSearchIn(kSearchIn_Table);
}
