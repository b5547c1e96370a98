#pragma once
// What the host gives the legacy toolbox through the engine bridge.
#include "legacy/toolbox/core/OldTypes.h"
#include "plugins/sdk/QzPluginInterface.h"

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

// The host's service entry (the host's EngineCallbackEntry): a selector and the host's call
// block. Selector 61 takes a time text (length-prefixed, Mac set) in the block's string and
// answers its seconds in its first long; 531 answers the pivot year (0: none) and the century
// of two-digit years in its first two longs.
using EngineCallbackEntryProc = int32_t (*)(int16_t selector, QzHostCallBlock* block);

class VString;

// The bridge between the legacy toolbox and the host program.
class VEngine {
 public:
  // The delegate the host gave at start-up, or null.
  static IEngineDelegate* GetEngineDelegate();
  static void SetEngineDelegate(IEngineDelegate* delegate);
  // The host's service entry registered at start-up, or null.
  static EngineCallbackEntryProc GetCallbackEntry();
  static void SetCallbackEntry(EngineCallbackEntryProc entry);
  // The seconds the host reads in the text; 0 when it recognises nothing or there is no host.
  static sLONG StringToTime(const VString& text);
  // The host's pivot year (0: none) and century.
  static void GetCenturySettings(sLONG* outPivot, sLONG* outCentury);
};

}  // namespace oldbox
