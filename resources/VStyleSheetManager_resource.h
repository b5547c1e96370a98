#pragma once
// The style sheet manager of a database: its style sheets live in the database's
// pseudo-resources.
#include "resources/VStyleSheetManager.h"
#include "resources/VTipsManager.h"

class VStyleSheetManager_resource : public VStyleSheetManager {
 public:
  explicit VStyleSheetManager_resource(CPseudoResManager* resources);

  CPseudoResManager* GetResources() const override { return fResources; }
  // Empties the list and reads it again; false without resources or when they cannot be read.
  bool Load() override;
  // "Missing_" and the id, with the default fonts, saved at once.
  bool AddMissingStyleSheet(nexa::sLONG id) override;

 private:
  CPseudoResManager* fResources;
};
