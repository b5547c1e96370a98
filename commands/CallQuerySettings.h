#pragma once
// The query settings a search command works with: the process's defaults (held by its base
// context), or settings of its own made from them for one call.
#include "commands/DatabaseParameters.h"
#include "database/VQuerySettings.h"

// The process's default settings; a neutral set of the caller's when the process has none.
VQuerySettings& DefaultQuerySettingsOrLocal(const CommandCall& call, VQuerySettings& local);
// Destination, record limit, lock flag and search-in mode of the defaults.
void CopyDefaultQuerySettings(const CommandCall& call, VQuerySettings& out);
// Only the lock flag of the defaults.
void FreshQuerySettings(const CommandCall& call, VQuerySettings& out);

// The settings search within the current selection (or not) for the life of the object, and as
// before after it, whichever way the command ends; each change is counted.
class StDefaultSearchIn {
 public:
  StDefaultSearchIn(VQuerySettings& settings, nexa::uBYTE mode);
  ~StDefaultSearchIn();
  StDefaultSearchIn(const StDefaultSearchIn&) = delete;
  StDefaultSearchIn& operator=(const StDefaultSearchIn&) = delete;

 private:
  VQuerySettings& fSettings;
  nexa::uBYTE fPrevious;
};
