#pragma once
// What the host gives the legacy toolbox through the engine bridge.
#include "legacy/toolbox/core/OldTypes.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace oldbox {

class VResourceFile;
class VString;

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

// Disposes of a keyboard settings record and its entries (see VKeyboardSettingsRecord).
void DisposeKeyboardSettingsRecord(VHandle record);

class IEngineDelegate {
 public:
  virtual ~IEngineDelegate() = default;
  // The host's resource file.
  virtual VResourceFile* GetResourceFile() = 0;
  // Fills the descriptor for a script (0 to 16) and answers true; false when the host has no
  // tables for it.
  virtual bool GetConverterTables(sLONG script, VConverterDescriptor* outDescriptor) = 0;

  // The host's five flags: no database open, a second byte, the opening mode, client of a
  // server, reserved.
  virtual void GetHostFlags(uBYTE outFlags[5]) {
    for (int i = 0; i < 5; ++i) outFlags[i] = 0;
  }
  virtual void GetDatabaseNames(VString& /*outDatabase*/, VString& /*outStructure*/) {}
  virtual sLONG GetVersion() { return 0; }
  // The two references of the open database's design resources; false when the host has none.
  virtual bool GetDesignResourceRefs(sLONG* /*outFirst*/, sLONG* /*outSecond*/) { return false; }
  // Gives time to the other processes when the time slice is used up / now.
  virtual void YieldIfDue() {}
  virtual void Yield() {}
  // 0 the main task, -1 none.
  virtual sLONG GetCurrentProcess() { return -1; }
  virtual void ActivateWindow(void* /*legacyWindow*/) {}
  // The localized item of a string list / the text of a localization key; false, with the
  // string untouched, when there is none.
  virtual bool GetIndexedString(sLONG /*listId*/, sLONG /*index*/, VString& /*out*/) { return false; }
  virtual bool LocalizeKey(const VString& /*key*/, VString& /*out*/) { return false; }
  // The host's keyboard settings record (VKeyboardSettingsRecord), given back through
  // ReleaseKeyboardMapping; null when the host has none.
  virtual VHandle GetKeyboardMapping() { return nullptr; }
  virtual void ReleaseKeyboardMapping(VHandle record) { DisposeKeyboardSettingsRecord(record); }
};

}  // namespace oldbox

#include "legacy/toolbox/engine/VEngine.h"
