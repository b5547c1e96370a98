#pragma once
// A folder of the design explorer; its members are its dependencies. The folder itself carries
// its name and number.
#include "design/mover/VQzFilter.h"

class VQzFolder : public VQzNamedToolboxObject {
 public:
  VQzFolder(VQzDatabase* database, nexa::sLONG id) : VQzNamedToolboxObject(database, id, kMoverKindFolder) {}
  bool CanHaveDependencies() override { return true; }
  bool Import(VQzDatabase*, bool, bool) override {
    fImported = true;
    return true;
  }
  bool IsFolder() const override { return true; }
  bool IsFolderItem() const override { return true; }
};
