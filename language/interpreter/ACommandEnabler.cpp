#include "language/interpreter/ACommandEnabler.h"

#include "language/interpreter/VLegacyLanguage.h"

using namespace nexa;

namespace {

// Commands a user formula may call, as the formula editor lists them.
constexpr sLONG kAllowedCommands[] = {
    215, 34,  214, 90,  10,  91,  360, 231, 520, 16,  519, 463, 13, 14,  11,  15,
    234, 233, 12,  232, 464, 393, 25,  180, 102, 33,  179, 178, 23, 24,  459, 458,
    114, 243, 244, 99,  20,  94,  676, 18,  9,   8,   21,  100, 22, 98,  539, 17,
    19,  95,  26,  3,   4,   2,   1,   28,  27,  356, 101, 275, 97, 524, 955, 0};

struct FilterState {
  FormulaFilterSettings settings;
  std::function<bool()> hostDatabaseOpen;
  std::function<bool()> userHasDesignAccess;
};

FilterState& State() {
  static FilterState state;
  return state;
}

}  // namespace

ACommandEnabler::ACommandEnabler() {
  for (sLONG command : kAllowedCommands) {
    if (command <= 0) break;
    fAllowedCommands.insert(command);
  }
}

ACommandEnabler& GetCommandEnabler() {
  static ACommandEnabler enabler;
  return enabler;
}

void ACommandEnabler::SetAllowedMethods(const std::vector<VString>& names) {
  fAllowedNames.clear();
  fAllowedPatterns.clear();
  for (const VString& name : names) {
    if (HasLanguageWildcard(name)) {
      fAllowedPatterns.push_back(name);
    } else {
      fAllowedNames.insert(name);
    }
  }
}

void ACommandEnabler::GetAllowedMethods(std::vector<VString>& out) const {
  // One by one: a range insert from the set makes GCC 12 at -O1 see an endless loop in it
  // (-Waggressive-loop-optimizations).
  out.reserve(out.size() + fAllowedNames.size() + fAllowedPatterns.size());
  for (const VString& name : fAllowedNames) out.push_back(name);
  out.insert(out.end(), fAllowedPatterns.begin(), fAllowedPatterns.end());
}

bool ACommandEnabler::IsFilteringOff() const { return ::IsFilteringOff(); }

bool ACommandEnabler::IsCommandAllowed(sLONG command) const {
  return IsFilteringOff() || fAllowedCommands.count(command) != 0;
}

bool ACommandEnabler::IsMethodAllowed(const VString& name) const {
  if (IsFilteringOff()) return true;
  for (const VString& pattern : fAllowedPatterns)
    if (name.EqualToString_Like(pattern, true)) return true;
  return fAllowedNames.count(name) != 0;
}

bool ACommandEnabler::IsCommandGroupAllowed(sLONG group) const {
  if (IsFilteringOff()) return true;
  const VLegacyLanguage& catalog = VLegacyLanguage::Get();
  if (group < 1 || group > catalog.CountThemes()) return false;
  std::vector<sLONG> commands;
  catalog.GetThemeCommands(group, commands);
  for (sLONG command : commands)
    if (fAllowedCommands.count(command)) return true;
  return false;
}

void LoadFormulaFilterSettings(const FormulaFilterSettings* settings) {
  if (settings) State().settings = *settings;
}

bool IsFilteringOff() {
  const FilterState& state = State();
  if (!state.hostDatabaseOpen || !state.hostDatabaseOpen()) return true;
  if (state.settings.fullLists) return true;
  return state.settings.disableFiltering && state.userHasDesignAccess &&
         state.userHasDesignAccess();
}

void SetFormulaFilterProbes(std::function<bool()> hostDatabaseOpen,
                            std::function<bool()> userHasDesignAccess) {
  State().hostDatabaseOpen = std::move(hostDatabaseOpen);
  State().userHasDesignAccess = std::move(userHasDesignAccess);
}
