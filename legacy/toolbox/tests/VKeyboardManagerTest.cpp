#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "platform/win32/KeyboardLayout.h"
#include "platform/winsys/VX11WindowServer.h"
#include "platform/winsys/XkbKeyboardGroups.h"

using namespace oldbox;

namespace {

struct KeyboardEntry {
  std::u16string name;
  sLONG id;
  sLONG dialect;
  std::u16string dialectName;
  sWORD mode;
  std::u16string source;
};

void PutEntryText(std::vector<char>& entry, sLONG offset, const std::u16string& text) {
  std::memcpy(entry.data() + offset, text.data(), text.size() * 2);
}

// A keyboard settings record as the host hands it over; entries holds only `keep` bytes of them
// when given.
VHandle NewSettingsRecord(sLONG version, sLONG enabled, sLONG sync, const std::vector<KeyboardEntry>& entries,
                          sLONG entrySize = kKeyboardEntrySize, sLONG keep = -1) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  std::vector<char> bytes;
  for (const KeyboardEntry& e : entries) {
    std::vector<char> entry(size_t(entrySize > kKeyboardEntrySize ? entrySize : kKeyboardEntrySize), 0);
    PutEntryText(entry, kKeyboardEntryName, e.name);
    std::memcpy(entry.data() + kKeyboardEntryId, &e.id, 4);
    std::memcpy(entry.data() + kKeyboardEntryDialectCode, &e.dialect, 4);
    PutEntryText(entry, kKeyboardEntryDialectName, e.dialectName);
    std::memcpy(entry.data() + kKeyboardEntryMappingMode, &e.mode, 2);
    PutEntryText(entry, kKeyboardEntryInputSource, e.source);
    bytes.insert(bytes.end(), entry.begin(), entry.begin() + entrySize);
  }
  if (keep >= 0) bytes.resize(size_t(keep));
  VKeyboardSettingsRecord record{version, enabled, sync, sLONG(entries.size()), entrySize,
                                 entries.empty() ? nullptr : memory->NewHandleFromData(bytes.data(), sLONG(bytes.size()))};
  VHandle handle = memory->NewClearedHandle(kKeyboardRecordSize, 0);
  std::memcpy(*handle, &record, sizeof record);
  return handle;
}

// The host behind the engine bridge: a delegate that hands out a record and counts its
// returns, and an entry point that counts the settings offered to it.
class KeyboardHost : public IEngineDelegate {
 public:
  KeyboardHost() : fDelegateBefore(VEngine::GetEngineDelegate()), fEntryBefore(VEngine::GetEntryPoint()) {
    VEngine::SetEngineDelegate(this);
    VEngine::SetEntryPoint(Entry);
    sOffered = 0;
  }
  ~KeyboardHost() override {
    VEngine::SetEngineDelegate(fDelegateBefore);
    VEngine::SetEntryPoint(fEntryBefore);
    DisposeKeyboardSettingsRecord(fRecord);
  }
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  VHandle GetKeyboardMapping() override {
    VHandle record = fRecord;
    fRecord = nullptr;
    return record;
  }
  void ReleaseKeyboardMapping(VHandle record) override {
    ++fReleased;
    DisposeKeyboardSettingsRecord(record);
  }
  static int32_t Entry(int16_t selector, QzHostCallBlockUni* block) {
    if (selector == -592) ++sOffered;
    block->legacy.error = 0;
    return 0;
  }

  VHandle fRecord = nullptr;
  int fReleased = 0;
  static inline int sOffered = 0;

 private:
  IEngineDelegate* fDelegateBefore;
  EngineEntryPointProc fEntryBefore;
};

unsigned CurrentLayoutLanguage() { return unsigned(win32::GetKeyboardLayout(0) & 0xFFFF); }

}  // namespace

using VKeyboardManagerTest = ToolboxTest;

TEST_F(VKeyboardManagerTest, TheHostsRecordGivesTheSettingsAndMappings) {
  KeyboardHost host;
  host.fRecord = NewSettingsRecord(5, 0, 2,
                                   {{u"French", 1, 1036, u"Fran\u00e7ais", 1, u"com.apple.keylayout.French"},
                                    {u"KANA", 16384, 1041, u"Japanese", 2, u""}});
  VKeyboardManager keyboard;
  EXPECT_EQ(keyboard.GetKeyboardSync(), -1);
  keyboard.LoadSettings();
  EXPECT_EQ(host.fReleased, 1);
  EXPECT_EQ(KeyboardHost::sOffered, 0);
  const VKeyboardSettingsV2* settings = keyboard.GetSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->GetVersion(), 5);
  EXPECT_EQ(settings->GetSwitchingEnabled(), 0);
  EXPECT_EQ(keyboard.GetKeyboardSync(), 2);
  ASSERT_EQ(settings->GetMappings().GetCount(), 2);
  const VKeyboardInfo* french = settings->GetMappings().GetAt(1);
  EXPECT_EQ(UnitsOfText(french->GetKeyboardName()), u"French");
  EXPECT_EQ(UnitsOfText(french->GetDialectName()), u"Fran\u00e7ais");
  EXPECT_EQ(UnitsOfText(french->GetInputSourceId()), u"com.apple.keylayout.French");
  EXPECT_EQ(french->GetDialectCode(), 1036);
  EXPECT_EQ(french->GetMappingMode(), 1);
  const VKeyboardInfo* kana = settings->GetMappings().GetAt(2);
  EXPECT_EQ(kana->GetKeyboardId(), 16384);
  EXPECT_EQ(kana->GetMappingMode(), 2);
  EXPECT_EQ(UnitsOfText(kana->GetInputSourceId()), u"");
}

TEST_F(VKeyboardManagerTest, RecordsWithoutSettingsLeaveTheDefaults) {
  struct Case {
    const char* what;
    sLONG version;
    bool hasRecord;
    int offered;
  };
  const Case cases[] = {
      {"no record", 0, false, 0},
      {"version 0", 0, true, 0},
      {"no mapping file (-1): the defaults are offered back", -1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyboardHost host;
    if (c.hasRecord) host.fRecord = NewSettingsRecord(c.version, 0, 7, {{u"U.S.", 0, 1033, u"English", 1, u""}});
    VKeyboardManager keyboard;
    keyboard.LoadSettings();
    const VKeyboardSettingsV2* settings = keyboard.GetSettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->GetVersion(), 3);
    EXPECT_EQ(settings->GetSwitchingEnabled(), 1);
    EXPECT_EQ(settings->GetKeyboardSync(), -1);
    EXPECT_EQ(settings->GetMappings().GetCount(), 0);
    EXPECT_EQ(keyboard.GetKeyboardSync(), -1);
    EXPECT_EQ(KeyboardHost::sOffered, c.offered);
    EXPECT_EQ(host.fReleased, c.hasRecord ? 1 : 0);
  }
}

TEST_F(VKeyboardManagerTest, EntriesAreReadOnlyAsFarAsTheHostGaveThem) {
  const std::u16string full(300, u'x');  // no zero within the field's 255 units
  struct Case {
    const char* what;
    sLONG entrySize;
    sLONG keep;
    sLONG mappings;
  };
  const Case cases[] = {
      {"whole", kKeyboardEntrySize, -1, 2},
      {"the second entry cut short", kKeyboardEntrySize, kKeyboardEntrySize + 100, 1},
      {"larger entries", kKeyboardEntrySize + 60, -1, 2},
      {"entries too small for their fields", 1000, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VMemoryMgr* memory = VMemoryMgr::Get();
    VHandle record = NewSettingsRecord(4, 1, 0,
                                       {{u"A", 1, 1033, u"a", 1, u""}, {u"B", 2, 1036, u"b", 1, u""}},
                                       c.entrySize, c.keep);
    if (c.entrySize < kKeyboardEntrySize) {
      // Entries of 1000 bytes: the host claims two of them in a block of 2000.
      VKeyboardSettingsRecord fields;
      std::memcpy(&fields, *record, sizeof fields);
      memory->SetHandleSize(fields.fEntries, 2000);
    }
    VKeyboardSettingsV2 settings;
    settings.ReadFromHandle(record);
    EXPECT_EQ(settings.GetVersion(), 4);
    EXPECT_EQ(settings.GetMappings().GetCount(), c.mappings);
    if (c.mappings > 0) {
      EXPECT_EQ(UnitsOfText(settings.GetMappings().GetAt(1)->GetKeyboardName()), u"A");
    }
    DisposeKeyboardSettingsRecord(record);
  }
  // A name filling its field without a zero is cut at the field's end.
  VHandle record = NewSettingsRecord(4, 1, 0, {{full.substr(0, 255), 1, 1033, u"a", 1, u""}});
  VKeyboardSettingsV2 settings;
  settings.ReadFromHandle(record);
  ASSERT_EQ(settings.GetMappings().GetCount(), 1);
  EXPECT_EQ(settings.GetMappings().GetAt(1)->GetKeyboardName().GetLength(), 255);
  DisposeKeyboardSettingsRecord(record);
  // A record block too small to hold its fields is no record.
  VHandle small = VMemoryMgr::Get()->NewClearedHandle(8, 0);
  settings.ReadFromHandle(small);
  EXPECT_EQ(settings.GetVersion(), 4);
  DisposeKeyboardSettingsRecord(small);
}

TEST_F(VKeyboardManagerTest, WithoutADelegateTheHostsEntryPointHandsTheRecord) {
  static VHandle sRecord = nullptr;
  static int sReleased = 0;
  static sWORD sError = 0;
  IEngineDelegate* delegateBefore = VEngine::GetEngineDelegate();
  EngineEntryPointProc entryBefore = VEngine::GetEntryPoint();
  VEngine::SetEngineDelegate(nullptr);
  VEngine::SetEntryPoint([](int16_t selector, QzHostCallBlockUni* block) -> int32_t {
    block->legacy.error = 0;
    if (selector == -598) {
      block->legacy.handle = sRecord;
      block->legacy.error = sError;
    } else if (selector == -599) {
      ++sReleased;
      DisposeKeyboardSettingsRecord(static_cast<VHandle>(block->legacy.handle));
    }
    return 0;
  });
  for (sWORD error : {sWORD(0), sWORD(-108)}) {
    SCOPED_TRACE(error);
    sError = error;
    sReleased = 0;
    sRecord = NewSettingsRecord(6, 1, 0, {});
    VKeyboardManager keyboard;
    keyboard.LoadSettings();
    EXPECT_EQ(keyboard.GetSettings()->GetVersion(), error == 0 ? 6 : 3);
    EXPECT_EQ(keyboard.GetKeyboardSync(), error == 0 ? 0 : -1);
    EXPECT_EQ(sReleased, 1);  // given back in both cases
  }
  VEngine::SetEngineDelegate(delegateBefore);
  VEngine::SetEntryPoint(entryBefore);
}

TEST_F(VKeyboardManagerTest, TheLayoutFollowsTheLanguageAskedFor) {
  const win32::HKL startLayout = win32::GetKeyboardLayout(0);
  VKeyboardManager keyboard;
  const unsigned before = win32::CountKeyboardLayoutLoads();
  EXPECT_TRUE(keyboard.SelectKeyboard(0));  // language 0 counts as selected at start
  EXPECT_EQ(win32::CountKeyboardLayoutLoads(), before);
  win32::HIMC context = win32::ImmGetContext();
  ASSERT_TRUE(context);
  win32::ImmSetOpenStatus(context, false);
  win32::ImmSetConversionStatus(context, 0, 0);
  EXPECT_TRUE(keyboard.SelectKeyboard(1036));
  EXPECT_EQ(CurrentLayoutLanguage(), 0x40Cu);
  EXPECT_EQ(win32::CountKeyboardLayoutLoads(), before + 1);
  unsigned conversion = 0, sentence = 1;
  win32::ImmGetConversionStatus(context, &conversion, &sentence);
  EXPECT_EQ(conversion, 9u);
  EXPECT_EQ(sentence, 0u);
  EXPECT_FALSE(win32::ImmGetOpenStatus(context));
  EXPECT_TRUE(keyboard.SelectKeyboard(1036));
  EXPECT_EQ(win32::CountKeyboardLayoutLoads(), before + 1);
  EXPECT_TRUE(keyboard.SelectKeyboard(1041));
  EXPECT_EQ(CurrentLayoutLanguage(), 0x411u);
  EXPECT_TRUE(win32::ImmGetOpenStatus(context));
  // -2 takes the default settings' language and is remembered as -2, so 0 loads again.
  EXPECT_TRUE(keyboard.SelectKeyboard(-2));
  EXPECT_EQ(CurrentLayoutLanguage(), unsigned(GetDefaultIntlMgr()->GetLanguage()));
  EXPECT_EQ(keyboard.GetLastSelectedLanguage(), -2);
  EXPECT_TRUE(keyboard.SelectKeyboard(0));
  EXPECT_EQ(win32::CountKeyboardLayoutLoads(), before + 4);
  // A layout that cannot be loaded still counts as selected; the input method is untouched.
  win32::ImmSetConversionStatus(context, 0, 0);
  EXPECT_TRUE(keyboard.SelectKeyboard(0x7F7F));
  EXPECT_EQ(keyboard.GetLastSelectedLanguage(), 0x7F7F);
  EXPECT_EQ(CurrentLayoutLanguage(), unsigned(GetDefaultIntlMgr()->GetLanguage()));
  win32::ImmGetConversionStatus(context, &conversion, &sentence);
  EXPECT_EQ(conversion, 0u);
  // Without a focused window the layout changes and the input method does not.
  win32::SetInputFocusPresent(false);
  EXPECT_TRUE(keyboard.SelectKeyboard(1031));
  win32::SetInputFocusPresent(true);
  EXPECT_EQ(CurrentLayoutLanguage(), 0x407u);
  win32::ImmGetConversionStatus(context, &conversion, &sentence);
  EXPECT_EQ(conversion, 0u);
  keyboard.RestoreStartLayout();
  EXPECT_EQ(win32::GetKeyboardLayout(0), startLayout);
  // Key-ups are not used; the key event record stays zero.
  VKeyEventRecord event;
  std::memset(&event, 0xFF, sizeof event);
  EXPECT_FALSE(keyboard.KeyUp(event));
  keyboard.GetKeyEventRecord(event);
  const VKeyEventRecord zero{};
  EXPECT_EQ(std::memcmp(&event, &zero, sizeof event), 0);
}

// Gives the shared root back its language, last selected keyboard and layout however the test
// ends, so that the tests after it see the root as it was.
struct StKeyboardLanguage {
  VIntlManagerRoot* root;
  sLONG language;
  explicit StKeyboardLanguage(VIntlManagerRoot* r) : root(r), language(r->GetKeyboardManager().GetLastSelectedLanguage()) {}
  ~StKeyboardLanguage() {
    root->SetCurrentLanguage(language, false);
    root->GetKeyboardManager().RestoreStartLayout();
  }
};

TEST_F(VKeyboardManagerTest, TheCurrentLanguageSelectsItsKeyboard) {
  VIntlManagerRoot* root = VIntlManagerRoot::Get();
  ASSERT_TRUE(root);
  StKeyboardLanguage restore(root);
  {
    KeyboardHost host;
    host.fRecord = NewSettingsRecord(3, 1, 1, {});
    root->StartKeyboard();
  }
  EXPECT_EQ(root->GetKeyboardManager().GetKeyboardSync(), 1);
  EXPECT_EQ(root->GetKeyboardManager().GetLastSelectedLanguage(), 0);
  EXPECT_TRUE(root->SetCurrentLanguage(1049, false));
  EXPECT_EQ(CurrentLayoutLanguage(), 0x419u);
  VIntlMgr* current = root->GetCurrentIntlMgr();
  ASSERT_TRUE(current);
  EXPECT_EQ(current->GetLanguage(), 1049);
  current->Release();
  VKeyEventRecord event{};
  EXPECT_FALSE(root->KeyUp(event));
}

TEST_F(VKeyboardManagerTest, TheBuiltInMappingsOfEveryDialect) {
  const VDefaultKeyboardMapping* rows = nullptr;
  ASSERT_EQ(VIntlManagerRoot::GetDefaultKeyboardMappings(&rows), 2520);
  auto find = [&](const char* constant) -> const VDefaultKeyboardMapping* {
    for (int i = 0; i < 105; ++i)
      if (std::string(GetDefaultKeyboardMappingText(rows[i].fConstantName)) == constant) return &rows[i];
    return nullptr;
  };
  struct Case {
    const char* constant;
    sLONG dialect;
    const char* keyboard;
    sLONG id;
    sLONG mode;
    bool hasSource;
  };
  const Case cases[] = {
      {"DC_ENGLISH_US", 0x409, "U.S.", 0, 1, true},
      {"DC_ENGLISH_UK", 0x809, "British", 2, 1, true},
      {"DC_ENGLISH_TRINIDAD", 0x2C09, "U.S.", 0, 1, true},
      {"DC_ARABIC_QATAR", 0x4001, "Arabic", -17920, 1, true},
      {"DC_FARSI", 0x429, "Arabic", -17920, 1, true},
      {"DC_HEBREW", 0x40D, "Hebrew", -18432, 1, true},
      {"DC_JAPANESE", 0x411, "KANA", 16384, 1, true},
      {"DC_CHINESE_SINGAPORE", 0x1004, "TRADITIONAL CHINESE", 16896, 1, true},
      {"DC_CHINESE_SIMPLIFIED", 0x804, "SIMPLIFIED CHINESE", 28672, 1, true},
      {"DC_KOREAN_JOHAB", 0x812, "KOREAN", 17408, 1, true},
      {"DC_ITALIAN_SWISS", 0x810, "Italian - Pro", 223, 1, true},
      {"DC_ALBANIAN", 0x41C, "", 0, 0, false},
      {"DC_INDONESIAN", 0x421, "", 0, 0, false},
      {"DC_BELARUSIAN", 0x423, "", 0, 0, true},
      {"DC_SPANISH_PUERTO_RICO", 0x500A, "Spanish", 8, 1, true},
      {"DC_VIETNAMESE", 0x42A, "Vietnamese", -31232, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constant);
    const VDefaultKeyboardMapping* row = find(c.constant);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fDialectCode, c.dialect);
    EXPECT_STREQ(GetDefaultKeyboardMappingText(row->fKeyboardName), c.keyboard);
    EXPECT_EQ(row->fKeyboardId, c.id);
    EXPECT_EQ(row->fMappingMode, c.mode);
    EXPECT_EQ(*GetDefaultKeyboardMappingText(row->fInputSourceId) != 0, c.hasSource);
  }
  EXPECT_STREQ(GetDefaultKeyboardMappingText(rows[0].fConstantName), "DC_AFRIKAANS");
  EXPECT_STREQ(GetDefaultKeyboardMappingText(rows[104].fConstantName), "DC_VIETNAMESE");
  int spanish = 0;
  for (int i = 0; i < 105; ++i)
    if (std::string(GetDefaultKeyboardMappingText(rows[i].fConstantName)).rfind("DC_SPANISH_", 0) == 0) {
      ++spanish;
      EXPECT_EQ(rows[i].fKeyboardId, 8);
    }
  EXPECT_EQ(spanish, 20);
  EXPECT_STREQ(GetDefaultKeyboardMappingText(1u << 30), "");
}

// On an X display the language asked for locks the group the user set up for it; the layouts
// stay as they were. Runs on a private X server (scripts/with-xvfb); skipped elsewhere.
TEST_F(VKeyboardManagerTest, X11SelectingAKeyboardLocksItsGroup) {
  const char* enabled = std::getenv("QZ_X11_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server";
  if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "setxkbmap is not installed";
  std::string problem;
  std::unique_ptr<nexa::VX11WindowServer> display = nexa::VX11WindowServer::Open(std::string(), &problem);
  ASSERT_TRUE(display) << problem;
  ASSERT_EQ(std::system("setxkbmap -layout us,fr 2>/dev/null"), 0);
  {
    StWindowServer installed(display.get());
    VKeyboardManager keyboard;
    EXPECT_TRUE(keyboard.SelectKeyboard(1036));
    EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 1);
    EXPECT_TRUE(keyboard.SelectKeyboard(1033));
    EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 0);
    // Italian has no group: the keyboard stays on the last one.
    EXPECT_TRUE(keyboard.SelectKeyboard(1040));
    EXPECT_EQ(nexa::GetLockedKeyboardGroup(), 0);
    EXPECT_EQ(nexa::GetKeyboardGroupLayouts(), (std::vector<std::string>{"us", "fr"}));
  }
  std::system("setxkbmap -layout us 2>/dev/null");
}
