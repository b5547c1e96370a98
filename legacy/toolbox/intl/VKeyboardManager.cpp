#include "legacy/toolbox/intl/VKeyboardManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/XkbKeyboardGroups.h"

namespace oldbox {

namespace {

// A text field of an entry: up to its first zero unit, at most the field's units.
void ReadEntryText(const char* field, VText& out) {
  UniChar units[kKeyboardEntryTextUnits];
  std::memcpy(units, field, sizeof units);
  sLONG length = 0;
  while (length < kKeyboardEntryTextUnits && units[length] != 0) ++length;
  out.FromUniBlock(units, 0, length);
  out.SetNull(false);
}

template <class T>
T ReadEntryValue(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The record's fields; false when the handle is null or too small to hold them.
bool ReadSettingsRecord(VHandle record, VKeyboardSettingsRecord& out) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!record || memory->GetHandleSize(record) < sLONG(sizeof out)) return false;
  std::memcpy(&out, memory->LockHandle(record), sizeof out);
  memory->UnlockHandle(record);
  return true;
}

// The host's record is outside input: an entry is handed on only when the entries hold it whole.
template <class Visit>
void ForEachSettingsEntry(const VKeyboardSettingsRecord& record, Visit visit) {
  if (!record.fEntries || record.fEntrySize < kKeyboardEntrySize) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG available = memory->GetHandleSize(record.fEntries);
  const char* entries = memory->LockHandle(record.fEntries);
  for (sLONG i = 0; i < record.fEntryCount && sLONG8(i + 1) * record.fEntrySize <= available; ++i)
    visit(entries + sLONG8(i) * record.fEntrySize);
  memory->UnlockHandle(record.fEntries);
}

}  // namespace

VKeyboardDescription::VKeyboardDescription() : fKeyboardName(new VText), fDialectName(new VText) {}

VKeyboardDescription::VKeyboardDescription(const VString& keyboardName, sLONG keyboardId, sLONG dialectCode,
                                           const VString& dialectName, sLONG mappingMode)
    : fKeyboardName(new VText(keyboardName)),
      fKeyboardId(keyboardId),
      fDialectCode(dialectCode),
      fDialectName(new VText(dialectName)),
      fMappingMode(mappingMode) {}

VKeyboardDescription::~VKeyboardDescription() {
  delete fKeyboardName;
  delete fDialectName;
}

VKeyboardInfo::VKeyboardInfo() : fInputSourceId(new VText) {}

VKeyboardInfo::VKeyboardInfo(const VString& keyboardName, sLONG keyboardId, sLONG dialectCode,
                             const VString& dialectName, sLONG mappingMode, const VString& inputSourceId)
    : VKeyboardDescription(keyboardName, keyboardId, dialectCode, dialectName, mappingMode),
      fInputSourceId(new VText(inputSourceId)) {}

VKeyboardInfo::~VKeyboardInfo() { delete fInputSourceId; }

VKeyboardSettingsV2::~VKeyboardSettingsV2() { fMappings.RemoveAll(false); }

void VKeyboardSettingsV2::ReadFromHandle(VHandle handle) {
  VKeyboardSettingsRecord record;
  if (!ReadSettingsRecord(handle, record) || record.fVersion <= 0) return;
  fVersion = record.fVersion;
  fSwitchingEnabled = record.fSwitchingEnabled;
  fKeyboardSync = record.fKeyboardSync;
  ForEachSettingsEntry(record, [&](const char* entry) {
    VText name, dialect, source;
    ReadEntryText(entry + kKeyboardEntryName, name);
    ReadEntryText(entry + kKeyboardEntryDialectName, dialect);
    ReadEntryText(entry + kKeyboardEntryInputSource, source);
    fMappings.AddTail(new VKeyboardInfo(name, ReadEntryValue<sLONG>(entry + kKeyboardEntryId),
                                        ReadEntryValue<sLONG>(entry + kKeyboardEntryDialectCode), dialect,
                                        ReadEntryValue<sWORD>(entry + kKeyboardEntryMappingMode), source));
  });
}

// Unlike the V2 form, the plug-ins' form takes the version word as it is: -1 tells them no
// mapping file was read.
void VKeyboardSettings::ReadFromHandle(VHandle handle) {
  VKeyboardSettingsRecord record;
  if (!ReadSettingsRecord(handle, record)) return;
  fVersion = record.fVersion;
  fSwitchingEnabled = record.fSwitchingEnabled;
  ForEachSettingsEntry(record, [&](const char* entry) {
    VText name, dialect;
    ReadEntryText(entry + kKeyboardEntryName, name);
    ReadEntryText(entry + kKeyboardEntryDialectName, dialect);
    fMappings.AddTail(new VKeyboardInfo_old(name, ReadEntryValue<sLONG>(entry + kKeyboardEntryId),
                                            ReadEntryValue<sLONG>(entry + kKeyboardEntryDialectCode), dialect,
                                            ReadEntryValue<sWORD>(entry + kKeyboardEntryMappingMode)));
  });
}

void DisposeKeyboardSettingsRecord(VHandle handle) {
  if (!handle) return;
  VKeyboardSettingsRecord record;
  if (ReadSettingsRecord(handle, record) && record.fEntries) VMemoryMgr::Get()->DisposeHandle(record.fEntries);
  VMemoryMgr::Get()->DisposeHandle(handle);
}

VKeyboardManager::VKeyboardManager()
    : fStartLayout(win32::GetKeyboardLayout(0)) {}

VKeyboardManager::~VKeyboardManager() {
  delete fSettings;
}

void VKeyboardManager::LoadSettings() {
  delete fSettings;
  fSettings = new VKeyboardSettingsV2;
  VHandle record = nullptr;
  const sWORD error = VEngine::GetKeyboardSettings(&record);
  if (error != 0 || !record) {
    if (record) VEngine::ReleaseKeyboardSettings(record);
    return;
  }
  fSettings->ReadFromHandle(record);
  VKeyboardSettingsRecord fields;
  if (ReadSettingsRecord(record, fields) && fields.fVersion == -1) SaveSettings(true);
  fKeyboardSync = fSettings->GetKeyboardSync();
  VEngine::ReleaseKeyboardSettings(record);
}

void VKeyboardManager::SaveSettings(bool handOver) {
  if (!fSettings) fSettings = new VKeyboardSettingsV2;
  if (handOver) VEngine::SaveKeyboardSettings(*fSettings);
}

bool VKeyboardManager::SelectKeyboard(sLONG language, bool) {
  sLONG layoutLanguage = language;
  if (layoutLanguage == 0 || layoutLanguage == -2) {
    VIntlMgr* defaults = GetDefaultIntlMgr();
    layoutLanguage = defaults ? defaults->GetLanguage() : 1033;
  }
  if (language == fLastLanguage) return true;
  char name[16];
  std::snprintf(name, sizeof name, "%08X", unsigned(layoutLanguage));
  if (win32::LoadKeyboardLayoutA(name, win32::KLF_ACTIVATE | win32::KLF_SUBSTITUTE_OK | win32::KLF_REPLACELANG)) {
    // On an X display the layout is one of the groups the user set up, when there is one.
    nexa::IWindowServer* server = nexa::GetWindowServer();
    if (server && server->GetKind() == nexa::EWindowServerKind::X11)
      nexa::LockKeyboardGroupForLanguage(unsigned(layoutLanguage));
    if (win32::HIMC context = win32::ImmGetContext()) {
      win32::ImmSetConversionStatus(context, win32::IME_CMODE_NATIVE | win32::IME_CMODE_FULLSHAPE, 0);
      if (language == 1041) win32::ImmSetOpenStatus(context, true);
      win32::ImmReleaseContext(context);
    }
  }
  fLastLanguage = language;
  return true;
}

void VKeyboardManager::RestoreStartLayout() {
  win32::ActivateKeyboardLayout(fStartLayout, win32::KLF_ACTIVATE | win32::KLF_SUBSTITUTE_OK |
                                                  win32::KLF_REPLACELANG | win32::KLF_SETFORPROCESS);
}

bool VKeyboardManager::KeyUp(const VKeyEventRecord&) { return false; }

void VKeyboardManager::GetKeyEventRecord(VKeyEventRecord& out) const { out = fKeyEvent; }

namespace {

struct KeyboardMappingSource {
  const char* constant;
  sLONG dialectCode;
  const char* keyboardName;
  sLONG keyboardId;
  sLONG mappingMode;
  const char* inputSourceId;
};

constexpr KeyboardMappingSource kDefaultKeyboardMappings[] = {
    {"DC_AFRIKAANS", 0x436, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ALBANIAN", 0x41C, "", 0, 0, ""},
    {"DC_ARABIC_SAUDI_ARABIA", 0x401, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_IRAQ", 0x801, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_EGYPT", 0xC01, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_LIBYA", 0x1001, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_ALGERIA", 0x1401, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_MOROCCO", 0x1801, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_TUNISIA", 0x1C01, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_OMAN", 0x2001, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_YEMEN", 0x2401, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_SYRIA", 0x2801, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_JORDAN", 0x2C01, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_LEBANON", 0x3001, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_KUWAIT", 0x3401, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_UAE", 0x3801, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_BAHRAIN", 0x3C01, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_ARABIC_QATAR", 0x4001, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_BASQUE", 0x42D, "", 0, 0, ""},
    {"DC_BELARUSIAN", 0x423, "", 0, 0, "com.apple.keylayout.Byelorussian"},
    {"DC_BULGARIAN", 0x402, "Bulgarian", 19528, 1, "com.apple.keylayout.Bulgarian"},
    {"DC_CATALAN", 0x403, "", 0, 0, ""},
    {"DC_CHINESE_TRADITIONAL", 0x404, "TRADITIONAL CHINESE", 16896, 1, "com.apple.inputmethod.TCIM.Zhuyin"},
    {"DC_CHINESE_SIMPLIFIED", 0x804, "SIMPLIFIED CHINESE", 28672, 1, "com.apple.inputmethod.SCIM.ITABC"},
    {"DC_CHINESE_HONGKONG", 0xC04, "TRADITIONAL CHINESE", 16896, 1, "com.apple.inputmethod.TCIM.Zhuyin"},
    {"DC_CHINESE_SINGAPORE", 0x1004, "TRADITIONAL CHINESE", 16896, 1, "com.apple.inputmethod.TCIM.Zhuyin"},
    {"DC_CROATIAN", 0x41A, "Croatian", -68, 1, "com.apple.keylayout.Croatian"},
    {"DC_CZECH", 0x405, "Czech", 30776, 1, "com.apple.keylayout.Czech"},
    {"DC_DANISH", 0x406, "Danish", 9, 1, "com.apple.keylayout.Danish"},
    {"DC_DUTCH", 0x413, "Dutch", 26, 1, "com.apple.keylayout.Dutch"},
    {"DC_DUTCH_BELGIAN", 0x813, "Belgian", 6, 1, "com.apple.keylayout.Belgian"},
    {"DC_ENGLISH_US", 0x409, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_UK", 0x809, "British", 2, 1, "com.apple.keylayout.British"},
    {"DC_ENGLISH_AUSTRALIA", 0xC09, "Australian", 15, 1, "com.apple.keylayout.Australian"},
    {"DC_ENGLISH_CANADA", 0x1009, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_NEWZEALAND", 0x1409, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_EIRE", 0x1809, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_SOUTH_AFRICA", 0x1C09, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_JAMAICA", 0x2009, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_CARIBBEAN", 0x2409, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_BELIZE", 0x2809, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ENGLISH_TRINIDAD", 0x2C09, "U.S.", 0, 1, "com.apple.keylayout.US"},
    {"DC_ESTONIAN", 0x425, "Estonian", 30764, 1, "com.apple.keylayout.Estonian"},
    {"DC_FAEROESE", 0x438, "Faroese", -47, 1, "com.apple.keylayout.Faroese"},
    {"DC_FARSI", 0x429, "Arabic", -17920, 1, "com.apple.keylayout.Arabic"},
    {"DC_FINNISH", 0x40B, "Finnish", 17, 1, "com.apple.keylayout.Finnish"},
    {"DC_FRENCH", 0x40C, "French", 1, 1, "com.apple.keylayout.French"},
    {"DC_FRENCH_BELGIAN", 0x80C, "Belgian", 6, 1, "com.apple.keylayout.Belgian"},
    {"DC_FRENCH_CANADIAN", 0xC0C, "Canadian French - CSA", 80, 1, "com.apple.keylayout.CanadianFrench-CSA"},
    {"DC_FRENCH_SWISS", 0x100C, "Swiss French", 18, 1, "com.apple.keylayout.SwissFrench"},
    {"DC_FRENCH_LUXEMBOURG", 0x140C, "Swiss French", 18, 1, "com.apple.keylayout.SwissFrench"},
    {"DC_GERMAN", 0x407, "German", 3, 1, "com.apple.keylayout.German"},
    {"DC_GERMAN_SWISS", 0x807, "Swiss German", 19, 1, "com.apple.keylayout.SwissGerman"},
    {"DC_GERMAN_AUSTRIAN", 0xC07, "Austrian", 92, 1, "com.apple.keylayout.Austrian"},
    {"DC_GERMAN_LUXEMBOURG", 0x1007, "German", 3, 1, "com.apple.keylayout.German"},
    {"DC_GERMAN_LIECHTENSTEIN", 0x1407, "Swiss German", 19, 1, "com.apple.keylayout.SwissGerman"},
    {"DC_GREEK", 0x408, "Greek", -18944, 1, "com.apple.keylayout.Greek"},
    {"DC_HEBREW", 0x40D, "Hebrew", -18432, 1, "com.apple.keylayout.Hebrew"},
    {"DC_HUNGARIAN", 0x40E, "Hungarian", 30763, 1, "com.apple.keylayout.Hungarian"},
    {"DC_ICELANDIC", 0x40F, "Icelandic", -21, 1, "com.apple.keylayout.Icelandic"},
    {"DC_INDONESIAN", 0x421, "", 0, 0, ""},
    {"DC_ITALIAN", 0x410, "Italian - Pro", 223, 1, "com.apple.keylayout.Italian-Pro"},
    {"DC_ITALIAN_SWISS", 0x810, "Italian - Pro", 223, 1, "com.apple.keylayout.Italian-Pro"},
    {"DC_JAPANESE", 0x411, "KANA", 16384, 1, "com.apple.inputmethod.Kotoeri.Japanese"},
    {"DC_KOREAN_WANSUNG", 0x412, "KOREAN", 17408, 1, "com.apple.inputmethod.Korean.2SetKorean"},
    {"DC_KOREAN_JOHAB", 0x812, "KOREAN", 17408, 1, "com.apple.inputmethod.Korean.2SetKorean"},
    {"DC_LATVIAN", 0x426, "Latvian", 30765, 1, "com.apple.keylayout.Latvian"},
    {"DC_LITHUANIAN", 0x427, "Lithuanian", 30761, 1, "com.apple.keylayout.Lithuanian"},
    {"DC_NORWEGIAN", 0x414, "Norwegian", 12, 1, "com.apple.keylayout.Norwegian"},
    {"DC_NORWEGIAN_NYNORSK", 0x814, "Norwegian", 12, 1, "com.apple.keylayout.Norwegian"},
    {"DC_POLISH", 0x415, "Polish Pro", 30788, 1, "com.apple.keylayout.PolishPro"},
    {"DC_PORTUGUESE", 0x816, "Portuguese", 10, 1, "com.apple.keylayout.Portuguese"},
    {"DC_PORTUGUESE_BRAZILIAN", 0x416, "Brazilian", 128, 1, "com.apple.keylayout.Brazilian"},
    {"DC_ROMANIAN", 0x418, "Romanian", -39, 1, "com.apple.keylayout.Romanian"},
    {"DC_RUSSIAN", 0x419, "Russian", 19456, 1, "com.apple.keylayout.Russian"},
    {"DC_SERBIAN_LATIN", 0x81A, "Serbian - Latin", -19521, 1, "com.apple.keylayout.Serbian-Latin"},
    {"DC_SERBIAN_CYRILLIC", 0xC1A, "Serbian", 19521, 1, "com.apple.keylayout.Serbian"},
    {"DC_SLOVAK", 0x41B, "Slovak", 30777, 1, "com.apple.keylayout.Slovak"},
    {"DC_SLOVENIAN", 0x424, "Slovenian", -66, 1, "com.apple.keylayout.Slovenian"},
    {"DC_SPANISH_CASTILLAN", 0x40A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_MEXICAN", 0x80A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_MODERN", 0xC0A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_GUATEMALA", 0x100A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_COSTA_RICA", 0x140A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_PANAMA", 0x180A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_DOMINICAN_REPUBLIC", 0x1C0A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_VENEZUELA", 0x200A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_COLOMBIA", 0x240A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_PERU", 0x280A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_ARGENTINA", 0x2C0A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_ECUADOR", 0x300A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_CHILE", 0x340A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_URUGUAY", 0x380A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_PARAGUAY", 0x3C0A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_BOLIVIA", 0x400A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_EL_SALVADOR", 0x440A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_HONDURAS", 0x480A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_NICARAGUA", 0x4C0A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SPANISH_PUERTO_RICO", 0x500A, "Spanish", 8, 1, "com.apple.keylayout.Spanish"},
    {"DC_SWEDISH", 0x41D, "Swedish", 7, 1, "com.apple.keylayout.Swedish"},
    {"DC_SWEDISH_FINLAND", 0x81D, "Swedish", 7, 1, "com.apple.keylayout.Swedish"},
    {"DC_THAI", 0x41E, "Thai", -26624, 1, "com.apple.keylayout.Thai"},
    {"DC_TURKISH", 0x41F, "Turkish", -24, 1, "com.apple.keylayout.Turkish"},
    {"DC_UKRAINIAN", 0x422, "Ukrainian", 19518, 1, "com.apple.keylayout.Ukrainian"},
    {"DC_VIETNAMESE", 0x42A, "Vietnamese", -31232, 1, "com.apple.keylayout.Vietnamese"},
};
constexpr size_t kDefaultKeyboardMappingCount = sizeof kDefaultKeyboardMappings / sizeof kDefaultKeyboardMappings[0];
static_assert(kDefaultKeyboardMappingCount == 105);

struct PackedKeyboardMappings {
  VDefaultKeyboardMapping rows[kDefaultKeyboardMappingCount];
  std::string pool;
};

// The rows with their texts gathered in one pool; offset 0 is the empty text.
const PackedKeyboardMappings& DefaultKeyboardMappings() {
  static const PackedKeyboardMappings packed = [] {
    PackedKeyboardMappings p{};
    p.pool.push_back('\0');
    auto offsetOf = [&p](const char* text) {
      if (!*text) return uLONG(0);
      const auto offset = uLONG(p.pool.size());
      p.pool.append(text).push_back('\0');
      return offset;
    };
    for (size_t i = 0; i < kDefaultKeyboardMappingCount; ++i) {
      const KeyboardMappingSource& row = kDefaultKeyboardMappings[i];
      p.rows[i] = {row.dialectCode,         row.keyboardId,          row.mappingMode,
                   offsetOf(row.constant), offsetOf(row.keyboardName), offsetOf(row.inputSourceId)};
    }
    return p;
  }();
  return packed;
}

}  // namespace

sLONG GetDefaultKeyboardMappingTable(const VDefaultKeyboardMapping** outRows) {
  *outRows = DefaultKeyboardMappings().rows;
  return sLONG(sizeof DefaultKeyboardMappings().rows);
}

const char* GetDefaultKeyboardMappingText(uLONG offset) {
  const std::string& pool = DefaultKeyboardMappings().pool;
  return offset < pool.size() ? pool.c_str() + offset : "";
}

}  // namespace oldbox
