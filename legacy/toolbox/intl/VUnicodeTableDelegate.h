#pragma once
// The conversion tables when no host gives them: built from ICU on first use of a script, as
// the table generator builds the host's table files, and kept for the life of the process.
#include <memory>

#include "legacy/toolbox/engine/IEngineDelegate.h"

namespace oldbox {

struct VConverterTables;

class VUnicodeTableDelegate : public IEngineDelegate {
 public:
  static VUnicodeTableDelegate* Get();
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG script, VConverterDescriptor* outDescriptor) override;

 private:
  VUnicodeTableDelegate();
  ~VUnicodeTableDelegate() override;
  std::unique_ptr<VConverterTables> fTables[17];
  bool fTried[17] = {};
};

}  // namespace oldbox
