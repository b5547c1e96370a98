#pragma once
// The keyboard follows the current language: the keyboard layout (and the input method) of
// the language is selected when the language changes. The host's keyboard settings (switching
// enabled, keyboard sync, a mapping per dialect) are kept for their readers.
#include "legacy/toolbox/collections/VArrayList.h"
#include "legacy/toolbox/core/VObject.h"
#include "platform/win32/KeyboardLayout.h"

namespace oldbox {

class VString;
class VText;

// What a keyboard mapping says of one dialect.
class VKeyboardDescription : public VObject {
 public:
  VKeyboardDescription();
  VKeyboardDescription(const VString& keyboardName, sLONG keyboardId, sLONG dialectCode, const VString& dialectName,
                       sLONG mappingMode);
  ~VKeyboardDescription() override;
  VKeyboardDescription(const VKeyboardDescription&) = delete;
  VKeyboardDescription& operator=(const VKeyboardDescription&) = delete;

  const VText& GetKeyboardName() const { return *fKeyboardName; }
  sLONG GetKeyboardId() const { return fKeyboardId; }
  sLONG GetDialectCode() const { return fDialectCode; }
  const VText& GetDialectName() const { return *fDialectName; }
  // 0 none, 1 by name, 2 by id.
  sLONG GetMappingMode() const { return fMappingMode; }

 private:
  VText* fKeyboardName;
  sLONG fKeyboardId = 0;
  sLONG fDialectCode = -2;
  VText* fDialectName;
  sLONG fMappingMode = 0;
};

class VKeyboardInfo : public VKeyboardDescription {
 public:
  VKeyboardInfo();
  VKeyboardInfo(const VString& keyboardName, sLONG keyboardId, sLONG dialectCode, const VString& dialectName,
                sLONG mappingMode, const VString& inputSourceId);
  ~VKeyboardInfo() override;

  const VText& GetInputSourceId() const { return *fInputSourceId; }

 private:
  VText* fInputSourceId;
};

// The older form, without the input source, that plug-ins are given.
class VKeyboardInfo_old : public VKeyboardDescription {
 public:
  using VKeyboardDescription::VKeyboardDescription;
};

// The keyboard settings record the host hands over: version, switching enabled, keyboard sync,
// entry count, entry size (32-bit each), then the handle of the entries.
struct VKeyboardSettingsRecord {
  sLONG fVersion;
  sLONG fSwitchingEnabled;
  sLONG fKeyboardSync;
  sLONG fEntryCount;
  sLONG fEntrySize;
  VHandle fEntries;
};
constexpr sLONG kKeyboardRecordSize = 64;
constexpr sLONG kKeyboardEntrySize = 1540;
// Byte offsets within an entry; texts are zero-terminated UTF-16 in fields of 255 units.
constexpr sLONG kKeyboardEntryName = 0, kKeyboardEntryId = 510, kKeyboardEntryDialectCode = 514,
                kKeyboardEntryDialectName = 518, kKeyboardEntryMappingMode = 1028, kKeyboardEntryInputSource = 1030;
constexpr sLONG kKeyboardEntryTextUnits = 255;

class VKeyboardSettingsV2 : public VObject {
 public:
  VKeyboardSettingsV2() = default;
  ~VKeyboardSettingsV2() override;
  VKeyboardSettingsV2(const VKeyboardSettingsV2&) = delete;
  VKeyboardSettingsV2& operator=(const VKeyboardSettingsV2&) = delete;

  // Nothing for a null record or a version of 0 or less. Entries are read only as far as the
  // entries handle holds them.
  void ReadFromHandle(VHandle record);

  sLONG GetVersion() const { return fVersion; }
  sLONG GetSwitchingEnabled() const { return fSwitchingEnabled; }
  sLONG GetKeyboardSync() const { return fKeyboardSync; }
  const VArrayListPtrOf<VKeyboardInfo*>& GetMappings() const { return fMappings; }

 private:
  sLONG fVersion = 3;
  sLONG fSwitchingEnabled = 1;
  sLONG fKeyboardSync = -1;
  VArrayListPtrOf<VKeyboardInfo*> fMappings;
};

// The plug-ins' form of the settings.
class VKeyboardSettings : public VObject {
 public:
  VKeyboardSettings() = default;
  ~VKeyboardSettings() override { fMappings.RemoveAll(false); }
  VKeyboardSettings(const VKeyboardSettings&) = delete;
  VKeyboardSettings& operator=(const VKeyboardSettings&) = delete;

  // The record's version and switching words as they are (-1: no mapping file was read), and
  // its entries as far as the entries handle holds them whole. Nothing for a null record.
  void ReadFromHandle(VHandle record);

  sLONG fVersion = 2;
  sLONG fSwitchingEnabled = 1;
  VArrayListPtrOf<VKeyboardInfo_old*> fMappings;
};

// A key event as legacy code keeps it.
#pragma pack(push, 2)
struct VKeyEventRecord {
  sWORD fWhat;
  sLONG fMessage;
  sLONG fWhen;
  sWORD fWhereV;
  sWORD fWhereH;
  sWORD fModifiers;
};
#pragma pack(pop)
static_assert(sizeof(VKeyEventRecord) == 16);

class VKeyboardManager : public VObject {
 public:
  VKeyboardManager();
  ~VKeyboardManager() override;
  VKeyboardManager(const VKeyboardManager&) = delete;
  VKeyboardManager& operator=(const VKeyboardManager&) = delete;

  // New default settings, then the host's record through the engine bridge; a record that
  // gives no version (-1) has the defaults offered back to the host.
  void LoadSettings();
  // Creates the default settings when there are none; offers them to the host when asked.
  void SaveSettings(bool handOver);
  // Loads the layout of the language (0 and -2: the default settings' language) unless it was
  // the last one asked for; the input method goes to native full-shape input, opened for
  // Japanese. Always true.
  bool SelectKeyboard(sLONG language, bool flag = false);
  void RestoreStartLayout();
  bool KeyUp(const VKeyEventRecord& event);
  void GetKeyEventRecord(VKeyEventRecord& out) const;

  sLONG GetKeyboardSync() const { return fKeyboardSync; }
  sLONG GetLastSelectedLanguage() const { return fLastLanguage; }
  const VKeyboardSettingsV2* GetSettings() const { return fSettings; }

 private:
  win32::HKL fStartLayout;
  sLONG fKeyboardSync = -1;
  sLONG fLastLanguage = 0;
  VKeyboardSettingsV2* fSettings = nullptr;
  VKeyEventRecord fKeyEvent{};
};

// The built-in mapping of each dialect to a keyboard: 105 rows of 24 bytes, whose texts are
// offsets into the table's text pool.
struct VDefaultKeyboardMapping {
  sLONG fDialectCode;
  sLONG fKeyboardId;
  sLONG fMappingMode;
  uLONG fConstantName;
  uLONG fKeyboardName;
  uLONG fInputSourceId;
};
static_assert(sizeof(VDefaultKeyboardMapping) == 24);
// The rows and their size in bytes.
sLONG GetDefaultKeyboardMappingTable(const VDefaultKeyboardMapping** outRows);
// A text of a row: a zero-terminated ASCII text, "" for none.
const char* GetDefaultKeyboardMappingText(uLONG offset);

}  // namespace oldbox
