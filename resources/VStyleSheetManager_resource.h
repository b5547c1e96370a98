#pragma once
// A database's style sheets, read from its pseudo-resources. The style sheets themselves come
// with the form runtime; the manager keeps the stored list's bytes until then.
#include <vector>

#include "resources/CPseudoResManager.h"

class VStyleSheetManager_resource : public nexa::VObject {
 public:
  explicit VStyleSheetManager_resource(CPseudoResManager* resources);
  // True when the list could be read or there is none.
  bool Load();
  bool HasStyleSheets() const { return !fList.empty(); }

 private:
  CPseudoResManager* fResources;
  std::vector<nexa::uBYTE> fList;
};

// A database's tips (help texts of form objects), from its pseudo-resources.
class VTipsManager_resource : public nexa::VObject {
 public:
  explicit VTipsManager_resource(CPseudoResManager* resources) : fResources(resources) {}
  CPseudoResManager* GetResources() const { return fResources; }

 private:
  CPseudoResManager* fResources;
};
