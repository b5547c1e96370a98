#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "app/base/VQzLocalizationManager.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// What the catalog and the constants take from a localizer: the theme names, the localized
// command names, and every constant group and constant with its name and value.
std::string Described(const VLocalizationManager* localizer) {
  std::ostringstream out;
  for (sLONG list : {VLegacyLanguage::kThemeNamesList, VLegacyLanguage::kLocalizedNamesList}) {
    std::vector<VString> names;
    localizer->LocalizeGroupOfStringsWithAStrSharpID(list, names);
    out << list << ':';
    for (const VString& name : names) out << ' ' << name.ToUTF8();
    out << '\n';
  }
  VQzConstantList* constants = CreateConstantList(localizer);
  if (!constants) return out.str() + "no constants";
  std::vector<VString> groups;
  constants->CollectGroupNames(groups);
  for (const VString& group : groups) out << group.ToUTF8() << ' ' << constants->FindGroupByName(group) << '\n';
  constants->ForEachConstant([&](const VQzConstant& constant) {
    VString value;
    if (constant.fValue) constant.fValue->GetString(value);
    out << constant.fGroup << '.' << constant.fNumber << ' ' << constant.fName.ToUTF8() << '=' << value.ToUTF8() << '\n';
    return true;
  });
  constants->Release();
  return out.str();
}

std::string DescribedFromAllFiles(const std::string& resources) {
  auto all = VRefPtr<VLocalizationManager>::Adopt(new VLocalizationManager(1033));
  EXPECT_EQ(all->LoadDefaultLocalizationFolders(resources), VE_OK);
  return Described(all.Get());
}

VRefPtr<VQzLocalizationManager> TextsOf(const std::string& resources, const std::string& language = "en") {
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  texts->LoadLocalizationFolder(resources, language);
  return texts;
}

// Whether the localizer read the file that alone holds groups of that restype.
bool HoldsGroupsOf(const VLocalizationManager* localizer, const char* restype) {
  std::vector<VXLIFFGroup> groups;
  localizer->GetGroupsByRestype(restype, groups);
  return !groups.empty();
}

std::string Texts(const std::string& body) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2" xmlns:kx="urn:qz:xliff:constants">
<file original="t"><body>)" +
         body + "</body></file></xliff>\n";
}

// The folder's files: theme names in three, a constant group whose name and one value are texts of
// other files, one of those texts given twice (the later file's counts), and a file of nothing
// the language asks for.
class LanguageTexts : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("qz_language_texts_" + std::to_string(::getpid()));
  std::string resources = root.string();

  void SetUp() override {
    fs::create_directories(root / "en.lproj");
    fs::create_directories(root / "fr.lproj");
    Write("a.xlf", Texts(R"(<group restype="x-STR#" resname="4">
  <trans-unit id="t1" resname="1"><source>Arrays</source><target>Arrays</target></trans-unit>
  <trans-unit id="t2" resname="2"><source>Math</source><target>Math</target></trans-unit></group>
<group restype="x-QzK#" kx:groupID="7" kx:groupName="GroupTitle">
  <trans-unit id="k1" kx:value="3:L"><source>Three</source><target>Three</target></trans-unit>
  <trans-unit id="k2" kx:valueName="LimitValue"><source>Limit</source><target>Limit</target></trans-unit></group>)"));
    Write("b.xlf", Texts(R"(<group restype="x-keys">
  <trans-unit id="g" resname="GroupTitle"><source>Early title</source><target>Early title</target></trans-unit></group>)"));
    Write("c.xlf", Texts(R"(<group restype="x-STR#" resname="4">
  <trans-unit id="t2" resname="2"><source>Numbers</source><target>Numbers</target></trans-unit></group>
<group restype="x-keys">
  <trans-unit id="v" resname="LimitValue"><source>12:L</source><target>12:L</target></trans-unit></group>)"));
    Write("d.xlf", Texts(R"(<group restype="x-unrelated">
  <trans-unit id="o" resname="Other"><source>other</source><target>other</target></trans-unit></group>)"));
    Write("e.xlf", Texts(R"(<group restype="x-keys">
  <trans-unit id="g" resname="GroupTitle"><source>Late title</source><target>Late title</target></trans-unit></group>)"));
    // Names with a prefix, which the application's texts pass over and the catalog's read.
    Write("h.xlf", R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns:x="urn:oasis:names:tc:xliff:document:1.2"><x:file original="h"><x:body>
<x:group restype="x-STR#" resname="4">
  <x:trans-unit id="t3" resname="3"><x:source>Prefixed</x:source><x:target>Prefixed</x:target></x:trans-unit>
</x:group></x:body></x:file></xliff>
)");
    Write("a.xlf", Texts(""), "fr.lproj");
  }
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& name, const std::string& text, const char* folder = "en.lproj") {
    std::ofstream(root / folder / name) << text;
  }
};

}  // namespace

TEST(LanguageLocalizer, ShippedTextsFromTheFilesThatHoldThem) {
  const std::string resources = QZ_SOURCE_DIR "/app/Resources";
  const auto texts = TextsOf(resources);
  const VRefPtr<VLocalizationManager> localizer = LoadLanguageLocalizer(resources, texts.Get());
  ASSERT_TRUE(localizer);
  EXPECT_EQ(Described(localizer.Get()), DescribedFromAllFiles(resources));
  EXPECT_FALSE(HoldsGroupsOf(localizer.Get(), "x-QzErrorCodes"));
  // Without the application's texts every file is read.
  const VRefPtr<VLocalizationManager> all = LoadLanguageLocalizer(resources, nullptr);
  ASSERT_TRUE(all);
  EXPECT_TRUE(HoldsGroupsOf(all.Get(), "x-QzErrorCodes"));
}

TEST_F(LanguageTexts, OnlyTheFilesThatHoldThemAndTheTextsTheyName) {
  const std::string expected = DescribedFromAllFiles(resources);
  EXPECT_NE(expected.find("4: Arrays Numbers Prefixed"), std::string::npos) << expected;
  EXPECT_NE(expected.find("Late title 7"), std::string::npos) << expected;
  EXPECT_NE(expected.find("7.2 Limit=12"), std::string::npos) << expected;
  const auto texts = TextsOf(resources);
  const VRefPtr<VLocalizationManager> localizer = LoadLanguageLocalizer(resources, texts.Get());
  ASSERT_TRUE(localizer);
  EXPECT_EQ(Described(localizer.Get()), expected);
  EXPECT_FALSE(HoldsGroupsOf(localizer.Get(), "x-unrelated"));
}

// Texts read from other files than the folder's as they are now say nothing of them: every file
// is read, and the answers are the folder's.
TEST_F(LanguageTexts, EveryFileWhenTheTextsWereNotReadFromTheseFiles) {
  struct Case {
    const char* what;
    std::function<VRefPtr<VQzLocalizationManager>()> texts;
  };
  const Case cases[] = {
      {"no texts", [] { return VRefPtr<VQzLocalizationManager>(); }},
      {"texts of another language", [&] { return TextsOf(resources, "fr"); }},
      {"a file added since", [&] {
         auto texts = TextsOf(resources);
         Write("f.xlf", Texts(R"(<group restype="x-STR#" resname="4">
  <trans-unit id="t3" resname="3"><source>Added</source><target>Added</target></trans-unit></group>)"));
         return texts;
       }},
      {"a file changed since", [&] {
         auto texts = TextsOf(resources);
         Write("d.xlf", Texts(R"(<group restype="x-STR#" resname="4">
  <trans-unit id="t1" resname="1"><source>Changed</source><target>Changed</target></trans-unit></group>)"));
         fs::last_write_time(root / "en.lproj" / "d.xlf",
                             fs::last_write_time(root / "en.lproj" / "d.xlf") + std::chrono::seconds(5));
         return texts;
       }},
  };
  for (const Case& c : cases) {
    const auto texts = c.texts();
    const VRefPtr<VLocalizationManager> localizer = LoadLanguageLocalizer(resources, texts.Get());
    ASSERT_TRUE(localizer) << c.what;
    EXPECT_EQ(Described(localizer.Get()), DescribedFromAllFiles(resources)) << c.what;
  }
  // A file that is not XLIFF is the language's failure, whichever files hold its texts.
  Write("g.xlf", "not xliff");
  EXPECT_FALSE(LoadLanguageLocalizer(resources, TextsOf(resources).Get()));
  EXPECT_FALSE(LoadLanguageLocalizer(resources, nullptr));
}
