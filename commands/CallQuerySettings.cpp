#include "commands/CallQuerySettings.h"

VQuerySettings& DefaultQuerySettingsOrLocal(const CommandCall& call, VQuerySettings& local) {
  VQuerySettings* defaults = GetDefaultQuerySettings(call);
  return defaults ? *defaults : local;
}

void NoteQuerySettingsChange(VQuerySettings&) {}

void CopyDefaultQuerySettings(const CommandCall& call, VQuerySettings& out) {
  const VQuerySettings* defaults = GetDefaultQuerySettings(call);
  if (!defaults) return;
  out.SetDestination(defaults->GetDestinationKind(), defaults->GetDestinationName(),
                     defaults->GetDestinationVariable());
  out.SetRecordLimit(defaults->GetRecordLimit());
  out.SetLockFound(defaults->GetLockFound());
  out.SetSearchIn(defaults->GetSearchIn());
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
