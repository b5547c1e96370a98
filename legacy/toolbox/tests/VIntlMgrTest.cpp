#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/intl/VConverterTableFile.h"
#include "legacy/toolbox/intl/VIntlConverterData.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/intl/VUnicodeTableDelegate.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VUniString.h"

using namespace oldbox;

using VIntlMgrTest = ToolboxTest;

namespace {

// The host's tables of a script read from table files, which the test may spoil.
class FileTableDelegate : public IEngineDelegate {
 public:
  std::map<sLONG, std::vector<uBYTE>> fFiles;
  std::map<sLONG, VConverterTables> fLoaded;
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG script, VConverterDescriptor* out) override {
    auto file = fFiles.find(script);
    if (file == fFiles.end() || !ReadConverterTableFile(file->second, script, fLoaded[script])) return false;
    *out = fLoaded[script].GetDescriptor();
    return true;
  }
};

class StEnvironmentVariable {
 public:
  StEnvironmentVariable(const char* name, const char* value) : fName(name) {
    if (const char* old = std::getenv(name)) fOld = old, fHad = true;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~StEnvironmentVariable() {
    if (fHad) setenv(fName, fOld.c_str(), 1); else unsetenv(fName);
  }

 private:
  const char* fName;
  std::string fOld;
  bool fHad = false;
};

std::u16string UnitsOf(const VString& text) {
  std::u16string units;
  for (sLONG i = 1; i <= text.GetLength(); ++i) units += char16_t(text.GetCharAt(i));
  return units;
}

}  // namespace

TEST_F(VIntlMgrTest, LanguagesMapToScripts) {
  struct Case {
    sLONG language, script;
  } cases[] = {{1033, 0}, {1041, 1}, {2052, 3}, {1065, 5}, {1080, 11}, {3082, 0}, {1024, -1}, {1035, 0}, {1062, 9}};
  for (const Case& c : cases) EXPECT_EQ(GetScriptIndex(c.language), c.script) << c.language;
  sLONG mac = 0, ansi = 0;
  uBYTE name[256];
  EXPECT_TRUE(GetScriptCodePages(1049, &mac, &ansi, name));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "cyrillic");
  EXPECT_EQ(ansi, 1251);
  EXPECT_EQ(mac, 10007);
  EXPECT_FALSE(GetScriptCodePages(1024, &mac, &ansi, name));
  EXPECT_EQ(GetFontCharSetForLanguage(13), 177);
  EXPECT_EQ(GetFontCharSetForLanguage(1033), 1);
  EXPECT_EQ(GetFontCharSetForLanguage(31), 162);
  EXPECT_EQ(GetFontCharSetForLanguage(75), 0);  // inside a range
  VStr<31> code;
  EXPECT_TRUE(GetLanguageCodeText(1033, code));
  EXPECT_EQ(UnitsOf(code), u"EN");
  EXPECT_TRUE(GetLanguageCodeText(26, code));
  EXPECT_EQ(UnitsOf(code), u"HR");
  EXPECT_TRUE(GetLanguageNameText(1033, code));
  EXPECT_EQ(UnitsOf(code), u"English - American");
  char found[5];
  EXPECT_TRUE(FindLanguageCode("hebrew", found));
  EXPECT_STREQ(found, "IW");
  EXPECT_FALSE(FindLanguageCode("klingon", found));
}

TEST_F(VIntlMgrTest, TheUsersLanguageComesFromTheEnvironment) {
  StEnvironmentVariable all("LC_ALL", nullptr);
  StEnvironmentVariable lang("LANG", "fr_FR.UTF-8");
  VIntlMgr* manager = new VIntlMgr;
  manager->Init(-2, nullptr);
  EXPECT_EQ(manager->GetLanguage(), 1036);
  manager->Release();
  // A language without a script of its own takes its primary language's.
  VIntlMgr* belgian = GetIntlMgrForLanguage(6156);
  ASSERT_TRUE(belgian->GetConverterData());
  EXPECT_EQ(belgian->GetConverterData()->GetScript(), 0);
  EXPECT_EQ(belgian->GetLanguage(), 6156);
  belgian->Release();
}

TEST_F(VIntlMgrTest, TheRegistryKeepsOneManagerPerLanguageAsked) {
  VIntlManagerRoot* root = VIntlManagerRoot::Get();
  VIntlMgr* first = root->GetIntlMgr(1033, nullptr);
  VIntlMgr* second = root->GetIntlMgr(1033, nullptr);
  EXPECT_EQ(first, second);
  VIntlMgr* zero = root->GetIntlMgr(0, nullptr);
  EXPECT_EQ(zero, GetDefaultIntlMgr());
  VIntlMgr* system = root->GetIntlMgr(-1, nullptr);
  EXPECT_NE(system, zero);
  for (VIntlMgr* m : {first, second, zero, system}) m->Release();
  EXPECT_EQ(root->GetConverterData(17, nullptr), nullptr);
  EXPECT_EQ(root->GetConverterData(-1, nullptr), nullptr);
  VIntlConverterData* data = root->GetConverterData(0, nullptr);
  sLONG count = data->GetRefCount();
  VIntlConverterData* again = root->GetConverterData(0, nullptr);
  EXPECT_EQ(again, data);
  EXPECT_EQ(data->GetRefCount(), count + 1);
  data->Release();
  again->Release();
  EXPECT_TRUE(IsComplexScriptLanguage(1025));
  EXPECT_TRUE(IsRightToLeftLanguage(1037));
  EXPECT_FALSE(IsComplexScriptLanguage(1033));
  EXPECT_FALSE(IsRightToLeftLanguage(1033));
  EXPECT_TRUE(root->SetCurrentLanguage(1036, false));
  VIntlMgr* current = GetCurrentIntlManager();
  EXPECT_EQ(current->GetLanguage(), 1036);
  current->Release();
}

TEST_F(VIntlMgrTest, NothingAnswersBeforeTheSettingsExist) {
  DeinitIntlManager();
  EXPECT_FALSE(IsComplexScriptLanguage(1025));
  EXPECT_FALSE(IsRightToLeftLanguage(1037));
  EXPECT_EQ(GetIntlMgrForLanguage(1033), nullptr);
  EXPECT_EQ(GetDefaultIntlMgr(), nullptr);
  InitIntlManager(1033, nullptr);
}

TEST_F(VIntlMgrTest, ABadTableFileIsRefusedAndTheManagerFallsBackToEnglish) {
  VConverterTables cyrillic, western;
  ASSERT_TRUE(BuildScriptTables(8, cyrillic));
  ASSERT_TRUE(BuildScriptTables(0, western));
  std::vector<uBYTE> good = WriteConverterTableFile(8, cyrillic);
  VConverterTables read;
  ASSERT_TRUE(ReadConverterTableFile(good, 8, read));
  EXPECT_EQ(read.fMacToUni, cyrillic.fMacToUni);
  EXPECT_FALSE(ReadConverterTableFile(good, 7, read));  // another script's file
  std::vector<uBYTE> cut(good.begin(), good.end() - 1);
  std::vector<uBYTE> magic = good;
  magic[0] = 'X';
  std::vector<uBYTE> tiny(good.begin(), good.begin() + 20);
  std::vector<uBYTE> lying = good;
  lying[24 + 3] ^= 1;  // a table size that is not its script's
  for (const auto& bad : {cut, magic, tiny, lying}) EXPECT_FALSE(ReadConverterTableFile(bad, 8, read));

  FileTableDelegate delegate;
  delegate.fFiles[0] = WriteConverterTableFile(0, western);
  delegate.fFiles[8] = cut;
  DeinitIntlManager();
  VIntlMgr* defaults = InitIntlManager(1049, &delegate);
  EXPECT_EQ(defaults->GetLanguage(), 1033);
  ASSERT_TRUE(defaults->GetConverterData());
  EXPECT_EQ(defaults->GetConverterData()->GetScript(), 0);
  DeinitIntlManager();
  delegate.fFiles[8] = good;
  defaults = InitIntlManager(1049, &delegate);
  EXPECT_EQ(defaults->GetLanguage(), 1049);
  VMacStr<15> russian;
  const UniChar de[] = {0x0434, 0};
  russian.SetUniCString(de);
  EXPECT_EQ(russian.GetCharAt(1), 0x0434);
  DeinitIntlManager();
  InitIntlManager(1033, nullptr);
}

TEST_F(VIntlMgrTest, CharactersCompareFastBelow192) {
  VIntlMgr* intl = GetDefaultIntlMgr();
  EXPECT_EQ(intl->CompareChars('a', 'A', false), 0);
  EXPECT_EQ(intl->CompareChars('a', 'A', true), 1);
  EXPECT_EQ(intl->CompareChars(0xBF, 'z', false), 1);
  EXPECT_EQ(intl->CompareChars(0xE9, 0xC9, false), 0);
  EXPECT_NE(intl->CompareChars(0xE9, 0xC9, true), 0);
  EXPECT_EQ(intl->CompareChars(0xC0, 'z', false), -1);  // the collator: A before z
}

TEST_F(VIntlMgrTest, AWildcardAtThePatternsEndMatchesWhatItBegins) {
  VStr<31> dupont, du, pattern, x, at, empty;
  dupont.SetUniCString(u"Dupont");
  du.SetUniCString(u"Du");
  pattern.SetUniCString(u"Dup@");
  x.SetUniCString(u"x");
  at.SetUniCString(u"@");
  EXPECT_EQ(dupont.Compare(pattern, false), 0);
  EXPECT_NE(du.Compare(pattern, false), 0);
  EXPECT_EQ(x.Compare(at, true), 1);  // 'x' against '@' itself
  VMacStr<31> macDupont;
  macDupont.SetMacCString("Dupont");
  EXPECT_EQ(macDupont.Compare(pattern, false), 0);
  EXPECT_NE(dupont.CompareStrict(pattern, false), 0);  // no wildcard in a strict comparison
  EXPECT_TRUE(GetDefaultIntlMgr()->IsWildCharEnabled());
  GetDefaultIntlMgr()->SetWildCharEnabled(false);
  EXPECT_NE(dupont.Compare(pattern, false), 0);
  GetDefaultIntlMgr()->SetWildCharEnabled(true);
  VStr<31> null;
  null.SetNull(true);
  EXPECT_EQ(null.Compare(dupont, false), -1);
  EXPECT_EQ(dupont.Compare(null, false), 1);
  VStr<31> otherNull;
  otherNull.SetNull(true);
  EXPECT_EQ(null.Compare(otherNull, false), 0);
  VMacText longMac;
  longMac.SetMacCString(std::string(300, 'k').c_str());
  VText longUni;
  longUni.SetUniCString(std::u16string(300, u'K').c_str());
  EXPECT_EQ(longMac.Compare(longUni, false), 0);
  EXPECT_EQ(longMac.Compare(longUni, true), 1);
}

TEST_F(VIntlMgrTest, SortingIsAStrictWeakOrderEvenWithWildcards) {
  std::mt19937 random(85);
  const char16_t alphabet[] = u"abAB@\u00e9\u00c9z~[ \u0434";
  std::vector<std::unique_ptr<VStr<15>>> texts;
  for (int i = 0; i < 40; ++i) {
    std::u16string units;
    for (size_t n = random() % 5; n > 0; --n) units += alphabet[random() % (sizeof alphabet / 2 - 1)];
    texts.push_back(std::make_unique<VStr<15>>());
    texts.back()->SetUniCString(reinterpret_cast<const UniChar*>(units.c_str()));
  }
  for (bool exact : {false, true}) {
    for (auto& a : texts) {
      EXPECT_EQ(a->CompareStrict(*a, exact), 0);
      for (auto& b : texts) {
        sLONG ab = a->CompareStrict(*b, exact);
        ASSERT_EQ(ab, -b->CompareStrict(*a, exact));
        if (ab > 0) continue;
        for (auto& c : texts)
          if (b->CompareStrict(*c, exact) <= 0) {
            ASSERT_LE(a->CompareStrict(*c, exact), 0);
          }
      }
    }
  }
}

TEST_F(VIntlMgrTest, CaseTablesFromTheHostsFile) {
  StHostTables tables;
  VText text;
  text.SetUniCString(u"stra\u00dfe \u00e9t\u00e9 \u0434\u0430 1+2");
  VText upper;
  upper.AssignValue(text);
  upper.ToUpperCase(false);
  EXPECT_EQ(UnitsOf(upper), u"STRA\u00dfE \u00c9T\u00c9 \u0414\u0410 1+2");  // ß and the rest stay
  upper.AssignValue(text);
  upper.ToUpperCase(true);
  EXPECT_EQ(UnitsOf(upper), u"STRA\u00dfE ETE \u0414\u0410 1+2");  // and drops the accents
  VMacStr<31> mac;
  mac.SetMacCString("ABC");
  mac.ToLowerCase(false);
  EXPECT_EQ(UnitsOf(mac), u"abc");
  VIntlMgr* intl = GetDefaultIntlMgr();
  EXPECT_TRUE(intl->IsCharInSet0(u'\u00e9'));
  EXPECT_FALSE(intl->IsCharInSet0(u'1'));
  EXPECT_TRUE(intl->IsCharInSet1(u'7'));
  EXPECT_TRUE(intl->IsCharInSet2(u' '));
  EXPECT_TRUE(intl->IsCharInSet3(u'!'));
  UniChar unit = u'q';
  intl->CharToUpper(&unit, false);
  EXPECT_EQ(unit, u'Q');
}

TEST_F(VIntlMgrTest, ATableUnderIdZeroServesEveryLanguage) {
  StHostTables tables(1036);
  EXPECT_EQ(GetDefaultIntlMgr()->GetLanguage(), 1036);
  VStr<8> text;
  text.SetUniCString(u"abc");
  text.ToUpperCase(false);
  EXPECT_EQ(UnitsOf(text), u"ABC");
}

TEST_F(VIntlMgrTest, MissingCaseTablesFallBackToEnglish) {
  StHostTables tables(1036, false);
  EXPECT_EQ(GetDefaultIntlMgr()->GetLanguage(), 1033);
  VStr<8> text;
  text.SetUniCString(u"abc");
  text.ToUpperCase(false);  // no table: nothing maps
  EXPECT_EQ(UnitsOf(text), u"abc");
}

TEST_F(VIntlMgrTest, BeforeTheBridgeTheStartingDelegatesFileGivesTheTables) {
  // The settings start before the engine bridge publishes the host's file.
  class StartingDelegate : public IEngineDelegate {
   public:
    explicit StartingDelegate(VResourceFile* file) : fFile(file) {}
    VResourceFile* GetResourceFile() override { return fFile; }
    bool GetConverterTables(sLONG script, VConverterDescriptor* out) override {
      return VUnicodeTableDelegate::Get()->GetConverterTables(script, out);
    }

   private:
    VResourceFile* fFile;
  };
  StHostTables tables(1036);
  StartingDelegate delegate(&tables.File());
  DeinitIntlManager();
  SetHostResourceFile(nullptr);
  EXPECT_EQ(InitIntlManager(1036, &delegate)->GetLanguage(), 1036);
  DeinitIntlManager();
  EXPECT_EQ(InitIntlManager(1036, nullptr)->GetLanguage(), 1033);  // no file at all
}

TEST_F(VIntlMgrTest, LanguageTablesOfTheHost) {
  StHostTables tables;
  std::vector<uBYTE> xdlc(2 + 3 * 22, 0);
  auto putEntry = [&](int i, sLONG language, sWORD code) {
    std::memcpy(xdlc.data() + 2 + i * 22, &language, 4);
    std::memcpy(xdlc.data() + 2 + i * 22 + 4, &code, 2);
  };
  sWORD count = 3;
  std::memcpy(xdlc.data(), &count, 2);
  putEntry(0, 2060, -1);
  putEntry(1, 1036, 1);
  putEntry(2, 1041, 11);
  tables.File().Put(MakeFourCharCode('X', 'D', 'L', 'C'), 128, xdlc);
  std::vector<uBYTE> xdln = {2, 0, 0x0C, 0x04, 0, 0, 6, 'F', 'r', 'a', 'n', 0x8D, 's', 0x11, 0x04, 0, 0, 3, 'j', 'p', 'n'};
  tables.File().Put(MakeFourCharCode('X', 'D', 'L', 'N'), 128, xdln);
  sWORD code = 0;
  EXPECT_TRUE(GetLanguageScriptCode(2060, &code));  // -1: its primary language's entry
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(GetLanguageScriptCode(1041, &code));
  EXPECT_EQ(code, 11);
  EXPECT_FALSE(GetLanguageScriptCode(1049, &code));
  VText name;
  EXPECT_TRUE(GetLanguageDisplayName(1036, name));
  EXPECT_EQ(UnitsOf(name), u"Fran\u00e7s");
  EXPECT_TRUE(GetLanguageDisplayName(1041, name));
  EXPECT_EQ(UnitsOf(name), u"jpn");
  EXPECT_FALSE(GetLanguageDisplayName(1049, name));
  {
    VArrayLong numbers;
    VArrayString names;
    numbers.AppendLong(7, false);  // kept: the languages are appended
    ListLanguages(&numbers, &names);
    ASSERT_EQ(numbers.GetCount(), 3);
    EXPECT_EQ(numbers.GetLong(2), 1036);
    EXPECT_EQ(numbers.GetLong(3), 1041);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_EQ(names.GetStringPtr(1)->GetCharSet(), kCharSetUTF16);
    EXPECT_EQ(UnitsOf(*names.GetStringPtr(1)), u"Fran\u00e7s");
    EXPECT_EQ(UnitsOf(*names.GetStringPtr(2)), u"jpn");
    ListLanguages(nullptr, &names);  // either array may be left out
    EXPECT_EQ(names.GetCount(), 4);
  }
  xdln.resize(xdln.size() - 2);  // the last entry cut short
  tables.File().Put(MakeFourCharCode('X', 'D', 'L', 'N'), 128, xdln);
  ForgetLanguageTableHandles();
  EXPECT_FALSE(GetLanguageDisplayName(1041, name));
  EXPECT_TRUE(GetLanguageDisplayName(1036, name));
  VArrayLong cut;
  ListLanguages(&cut, nullptr);
  ASSERT_EQ(cut.GetCount(), 1);  // only the whole entries
  EXPECT_EQ(cut.GetLong(1), 1036);
  tables.File().Put(MakeFourCharCode('X', 'D', 'L', 'N'), 128, std::vector<uBYTE>{});
  ForgetLanguageTableHandles();
  ListLanguages(&cut, nullptr);
  EXPECT_EQ(cut.GetCount(), 1);
}

TEST_F(VIntlMgrTest, ABufferComparedInPlaceIsReadOnlyToItsLength) {
  // A length-prefixed buffer without a zero after its characters.
  UniChar buffer[4] = {2, 'a', 'b', 'z'};
  VStr<8> ab, abz;
  ab.SetUniCString(u"ab");
  abz.SetUniCString(u"abz");
  EXPECT_EQ(ab.CompareWithString(buffer, true), 0);
  EXPECT_EQ(abz.CompareWithString(buffer, true), 1);
}
