#pragma once
// Which commands and project methods a user formula may call. Filtering applies while a host
// database is open, unless the settings ask for full lists or the developer override holds.
#include <functional>
#include <set>
#include <vector>

#include "language/interpreter/LanguageNameMatch.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// The two switches a database's settings carry for the formula editor.
struct FormulaFilterSettings {
  bool fullLists = false;         // "formula_editor_with_full_lists" under ".../interface/user"
  bool disableFiltering = false;  // "disable_formula_editor_filtering", ".../interface/developper"
};

class ACommandEnabler : public nexa::VObject {
 public:
  ACommandEnabler();

  void SetAllowedMethods(const std::vector<nexa::VString>& names);
  void GetAllowedMethods(std::vector<nexa::VString>& out) const;
  bool IsCommandAllowed(nexa::sLONG command) const;
  bool IsMethodAllowed(const nexa::VString& name) const;
  // A theme of the catalog, by its position in display order.
  bool IsCommandGroupAllowed(nexa::sLONG group) const;
  bool IsFilteringOff() const;

 private:
  std::set<nexa::sLONG> fAllowedCommands;
  std::set<nexa::VString, LanguageNameLess> fAllowedNames;
  std::vector<nexa::VString> fAllowedPatterns;
};

ACommandEnabler& GetCommandEnabler();

// Program-wide switches, read from the settings when a database opens; null leaves them.
void LoadFormulaFilterSettings(const FormulaFilterSettings* settings);
// Whether formulas may use everything: no host database, full lists, or the developer override
// for a user with design access.
bool IsFilteringOff();
// The database and application layers tell whether a host database is open and whether the
// current process's user passes the design access checks; until then nothing is filtered.
void SetFormulaFilterProbes(std::function<bool()> hostDatabaseOpen,
                            std::function<bool()> userHasDesignAccess);
