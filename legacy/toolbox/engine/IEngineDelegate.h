#pragma once
// What the host gives the legacy toolbox through the engine bridge.
#include "legacy/toolbox/core/OldTypes.h"

namespace oldbox {

class VResourceFile;

// Where the conversion tables of a script are: tables flag (1: the host's tables, 0: sorted and
// range tables), a reserved byte, then the four tables. They live as long as the process.
struct VConverterDescriptor {
  uBYTE fTablesFlag = 0;
  uBYTE fReserved = 0;
  const uBYTE* fMacToUni = nullptr;
  const uBYTE* fUniToMac = nullptr;
  const uBYTE* fUniToAnsi = nullptr;
  const uBYTE* fAnsiToUni = nullptr;
};

class IEngineDelegate {
 public:
  virtual ~IEngineDelegate() = default;
  // The host's resource file.
  virtual VResourceFile* GetResourceFile() = 0;
  // Fills the descriptor for a script (0 to 16) and answers true; false when the host has no
  // tables for it.
  virtual bool GetConverterTables(sLONG script, VConverterDescriptor* outDescriptor) = 0;
};

// The bridge between the legacy toolbox and the host program.
class VEngine {
 public:
  // The delegate the host gave at start-up, or null.
  static IEngineDelegate* GetEngineDelegate();
  static void SetEngineDelegate(IEngineDelegate* delegate);
};

}  // namespace oldbox
