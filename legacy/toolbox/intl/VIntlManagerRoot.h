#pragma once
// The process-wide registry of international settings: one manager per language, the
// conversion tables of each script, the current language.
#include <map>

#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"

namespace oldbox {

class VIntlManagerRoot : public VObject {
 public:
  VIntlManagerRoot(sLONG language, IEngineDelegate* delegate);
  ~VIntlManagerRoot() override;
  VIntlManagerRoot(const VIntlManagerRoot&) = delete;
  VIntlManagerRoot& operator=(const VIntlManagerRoot&) = delete;

  static VIntlManagerRoot* Get() { return sRoot; }

  // Retained; the caller releases.
  VIntlMgr* GetIntlMgr(sLONG language, IEngineDelegate* delegate);
  VIntlMgr* FindIntlMgr(sLONG language);
  VIntlConverterData* GetConverterData(sLONG script, IEngineDelegate* delegate);
  bool SetCurrentLanguage(sLONG language, bool flag);
  VIntlMgr* GetCurrentIntlMgr();
  bool IsDoubleByte(sLONG language);
  bool GetLanguageCode(VString& out);
  bool GetLanguageName(VString& out);
  VIntlMgr* GetDefaultMgr() const { return fDefault; }
  // The host's keyboard settings, then the default language's keyboard.
  void StartKeyboard();
  bool KeyUp(const VKeyEventRecord& event) { return fKeyboard.KeyUp(event); }
  void GetKeyEventRecord(VKeyEventRecord& out) const { fKeyboard.GetKeyEventRecord(out); }
  VKeyboardManager& GetKeyboardManager() { return fKeyboard; }
  // The built-in keyboard of each dialect; answers the table's size in bytes.
  static sLONG GetDefaultKeyboardMappings(const VDefaultKeyboardMapping** outRows) {
    return GetDefaultKeyboardMappingTable(outRows);
  }

 private:
  static VIntlManagerRoot* sRoot;
  std::map<sLONG, VIntlMgr*> fRegistry;
  VIntlMgr* fDefault = nullptr;
  VIntlMgr* fCurrent = nullptr;
  VKeyboardManager fKeyboard;
  VIntlConverterData* fConverters[17] = {};
};

// Creates the root when there is none and answers the default settings (not retained).
VIntlMgr* InitIntlManager(sLONG language, IEngineDelegate* delegate);
void DeinitIntlManager();
// The default settings of the process (language 0), or null outside the toolbox's life.
VIntlMgr* GetDefaultIntlMgr();
VIntlMgr* GetIntlMgrForLanguage(sLONG language);
VIntlMgr* GetCurrentIntlManager();
bool IsComplexScriptLanguage(sLONG language);
bool IsRightToLeftLanguage(sLONG language);
bool IsDoubleByteLanguage(sLONG language);

}  // namespace oldbox
