#include "app/base/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

class LocalizationFolder : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("qz_loc_" + std::to_string(::getpid()));
  nexa::VRefPtr<VQzLocalizationManager> manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());

  void SetUp() override { fs::create_directories(root / "en.lproj"); }
  void TearDown() override { fs::remove_all(root); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root / "en.lproj" / name) << text; }
  std::string Indexed(sLONG list, sLONG index) {
    VString text("untouched");
    manager->GetIndexedString(list, index, text);
    return text.ToUTF8();
  }
  std::string Keyed(const char* key) {
    VString text("untouched");
    manager->LocalizeKey(VString(key), text);
    return text.ToUTF8();
  }
};

const char* kFirst = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="a"><body>
    <group restype="x-STR#" resname="7">
      <trans-unit id="STR#7.1" resname="1"><source>One</source><target>Un</target></trans-unit>
      <trans-unit id="STR#7.2" resname="2"><source>Two &amp; more </source></trans-unit>
    </group>
    <group restype="x-other">
      <group restype="x-nested">
        <trans-unit id="k1" resname="Deep_Key"><source>deep</source></trans-unit>
      </group>
      <trans-unit id="k2" resname="Plain_Key"><source>plain</source><target>flat</target></trans-unit>
    </group>
  </body></file>
</xliff>
)";

const char* kSecond = R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2"><file original="b"><body>
  <group restype="x-STR#" resname="7">
    <trans-unit id="STR#7.1" resname="1"><source>Replaced</source></trans-unit>
  </group>
</body></file></xliff>
)";

}  // namespace

TEST_F(LocalizationFolder, StringListsAndKeysComeFromTheXLIFFFilesInNameOrder) {
  Write("a.xlf", kFirst);
  Write("b.xlf", kSecond);
  Write("notes.txt", "not read");
  ASSERT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_OK);
  struct Case {
    sLONG list, index;
    const char* text;
  } cases[] = {
      {7, 1, "Replaced"},       // the later file wins
      {7, 2, "Two & more "},    // the source without a target, spaces kept
      {7, 3, "untouched"},      // missing: the output is left alone
      {8, 1, "untouched"},
  };
  for (const Case& c : cases) EXPECT_EQ(Indexed(c.list, c.index), c.text) << c.list << "," << c.index;
  EXPECT_EQ(Keyed("Deep_Key"), "deep");
  EXPECT_EQ(Keyed("Plain_Key"), "flat");
  EXPECT_EQ(Keyed("STR#7.1"), "untouched");  // string-list units are not keys
  std::vector<VString> group;
  ASSERT_TRUE(manager->GetIndexedStringGroup(7, group));
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group[1].ToUTF8(), "Two & more ");
  EXPECT_FALSE(manager->GetIndexedStringGroup(8, group));
}

TEST_F(LocalizationFolder, AListItemIsTheNumberItsUnitNames) {
  // Lists leave out the items they do not use: item 53 is not the list's third unit.
  Write("a.xlf", R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2"><file><body><group restype="x-STR#" resname="29">
  <trans-unit id="STR#29.1" resname="1"><source>first</source></trans-unit>
  <trans-unit id="STR#29.20" resname="20"><source>twentieth</source></trans-unit>
  <trans-unit id="STR#29.53" resname="53"><source>fifty-third</source></trans-unit>
  <trans-unit id="unnamed"><source>fourth place</source></trans-unit>
</group></body></file></xliff>)");
  ASSERT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_OK);
  EXPECT_EQ(Indexed(29, 20), "twentieth");
  EXPECT_EQ(Indexed(29, 53), "fifty-third");
  EXPECT_EQ(Indexed(29, 3), "untouched");
  EXPECT_EQ(Indexed(29, 4), "fourth place");
}

TEST_F(LocalizationFolder, UnreadableFilesAreRefusedWithoutLosingTheOthers) {
  Write("a.xlf", kFirst);
  Write("b.xlf", "<xliff><file><body>");  // cut short
  Write("c.xlf", "<?xml version=\"1.0\"?><resources/>");
  EXPECT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_XML_PARSE);
  EXPECT_EQ(Indexed(7, 1), "Un");
  EXPECT_EQ(manager->LoadFile((root / "none.xlf").string()), nexa::VE_FILE_CANNOT_OPEN);
  EXPECT_EQ(manager->LoadLocalizationFolder((root / "missing").string()), nexa::VE_FOLDER_NOT_FOUND);
  EXPECT_EQ(manager->LoadLocalizationFolder(root.string(), "fr"), nexa::VE_FOLDER_NOT_FOUND);
}

TEST(ShippedResources, TheErrorTextsAreThere) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  ASSERT_EQ(manager->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources"), nexa::VE_OK);
  std::vector<VString> list;
  for (sLONG id : {29, 35, 56, 91, 92, 93, 94, 142, 143, 159, 1095})
    EXPECT_TRUE(manager->GetIndexedStringGroup(id, list)) << "list " << id;
  EXPECT_TRUE(manager->GetIndexedStringGroup(159, list));
  EXPECT_EQ(list.size(), 11u);  // one text per runtime error of compiled code
  VString text;
  EXPECT_TRUE(manager->LocalizeKey(VString("ERR_QZRT_-108"), text));
  EXPECT_EQ(text.ToUTF8(), "Not enough memory.");
  EXPECT_TRUE(manager->LocalizeKey(VString("ERR_PLUG_2"), text));
  // The HTTP client's errors of an answer that arrived in part.
  for (const char* key : {"ERR_QZRT_-10018", "ERR_QZRT_-10061"}) {
    text.Clear();
    EXPECT_TRUE(manager->LocalizeKey(VString(key), text)) << key;
    EXPECT_NE(text.ToUTF8().find("answer"), std::string::npos) << key << ": " << text.ToUTF8();
  }
}

TEST(ShippedResources, TheMissingEntryFallbackNamesListAndIndex) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetIndexedString(5, 1, VString("Five"));
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  VString text;
  GetIndexedStringOrRef(5, 1, text);
  EXPECT_EQ(text.ToUTF8(), "Five");
  GetIndexedStringOrRef(5, 2, text);
  EXPECT_EQ(text.ToUTF8(), "STR# 5,2");
  VQzLocalizationManager::SetApplicationManager(nullptr);
  GetIndexedStringOrRef(5, 1, text);
  EXPECT_EQ(text.ToUTF8(), "STR# 5,1");
  GetIndexedStringOrRef(29, 5, text);
  EXPECT_EQ(text.ToUTF8(), "STR# 29,5");
}

TEST(LocalizedTexts, FormatWithParameterFillsEveryPlaceOfItsName) {
  VString text("{count} of {count} in {table}, {}");
  FormatWithParameter(text, "count", 3);
  EXPECT_EQ(text.ToUTF8(), "3 of 3 in {table}, {}");
  FormatWithParameter(text, "table", VString("[People]"));
  EXPECT_EQ(text.ToUTF8(), "3 of 3 in [People], {}");
  FormatWithParameter(text, nullptr, VString("x"));
  EXPECT_EQ(text.ToUTF8(), "3 of 3 in [People], {}");
}

namespace {

// A resources folder with ".lproj" folders of the given names, each holding one string list.
struct ResourcesWithLanguages {
  fs::path root = fs::temp_directory_path() / ("qz_dialects_" + std::to_string(::getpid()));
  explicit ResourcesWithLanguages(std::initializer_list<const char*> languages) {
    fs::remove_all(root);
    for (const char* language : languages) {
      fs::create_directories(root / (std::string(language) + ".lproj"));
      std::ofstream(root / (std::string(language) + ".lproj") / "texts.xlf")
          << R"(<?xml version="1.0" encoding="UTF-8"?><xliff version="1.2"><file original="t"><body>)"
          << R"(<group restype="x-STR#" resname="3"><trans-unit resname="1"><source>)" << language
          << R"(</source></trans-unit></group></body></file></xliff>)";
    }
  }
  ~ResourcesWithLanguages() { fs::remove_all(root); }
};

TEST(Dialects, ChosenFromTheFoldersForTheSystemLanguage) {
  constexpr nexa::DialectCode kFrenchCanada = 0x0C0C, kFrenchFrance = 1036, kGerman = 1031, kEnglish = 1033;
  struct Case {
    std::initializer_list<const char*> folders;
    nexa::DialectCode system, expected;
  } cases[] = {
      {{"fr", "en"}, kFrenchCanada, kFrenchFrance},     // the French folder stands for French (France)
      {{"en", "fr-CA"}, kFrenchCanada, kFrenchCanada},  // an exact match wins
      {{"fr-CA", "en"}, kFrenchFrance, kFrenchCanada},  // another French before English
      {{"de", "en"}, kFrenchFrance, kEnglish},
      {{"de"}, kEnglish, kGerman},                      // the only one there is
      {{"French", "de"}, kFrenchCanada, kFrenchFrance}, // names in English are recognised too
  };
  for (const Case& c : cases) {
    ResourcesWithLanguages resources(c.folders);
    nexa::DialectCode chosen = 0;
    EXPECT_TRUE(ChooseDialectOfFolders(resources.root.string(), c.system, chosen)) << *c.folders.begin();
    EXPECT_EQ(chosen, c.expected) << *c.folders.begin();
  }
  ResourcesWithLanguages none({});
  nexa::DialectCode chosen = 0;
  EXPECT_FALSE(ChooseDialectOfFolders(none.root.string(), kEnglish, chosen));
  EXPECT_EQ(chosen, nexa::DC_NONE);
}

TEST(Dialects, TheChosenDialectsTextsAreLoaded) {
  ResourcesWithLanguages resources({"en", "fr"});
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetResourcesFolder(resources.root.string());
  nexa::DialectCode dialect = 0;
  ASSERT_TRUE(ChooseDialectForFolder(resources.root.string(), 0x0C0C, dialect));
  EXPECT_EQ(dialect, 0x0C0C);  // French (Canada) finds its texts in the French folder
  ASSERT_TRUE(manager->SetCurrentDialect(dialect));
  VString text;
  ASSERT_TRUE(manager->GetIndexedString(3, 1, text));
  EXPECT_EQ(text.ToUTF8(), "fr");
  EXPECT_FALSE(manager->SetCurrentDialect(1031));  // no German: the French texts stay
  ASSERT_TRUE(manager->GetIndexedString(3, 1, text));
  EXPECT_EQ(text.ToUTF8(), "fr");

  // Nothing found anywhere: the reference text.
  VQzLocalizationManager::SetApplicationManager(manager.Get());
  GetIndexedStringOrRef(29, 5, text);
  EXPECT_EQ(text.ToUTF8(), "STR# 29,5");
  VQzLocalizationManager::SetApplicationManager(nullptr);
}

TEST(Dialects, LocalizedFilesStayInTheResourcesFolder) {
  ResourcesWithLanguages resources({"en"});
  std::ofstream(resources.root / "secret.txt") << "outside";
  std::ofstream(resources.root / "en.lproj" / "inside.txt") << "inside";
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetResourcesFolder(resources.root.string());
  manager->SetLanguage("en");
  EXPECT_FALSE(manager->FindLocalizedFile("inside.txt").empty());
  for (const char* escape : {"../secret.txt", "/etc/passwd", "a/../../secret.txt"})
    EXPECT_TRUE(manager->FindLocalizedFile(escape).empty()) << escape;
  EXPECT_EQ(manager->LoadLocalizationFolder(resources.root.string(), "../en"), nexa::VE_FOLDER_NOT_FOUND);
}

}  // namespace

namespace {

// String lists as a resource chain gives them: list 40 holds "alpha", "" and "gamma".
class FakeStringLists : public VQzStringListSource {
 public:
  bool GetListString(sLONG listID, sLONG index, VString& out) const override {
    std::vector<VString> all;
    if (!GetListStrings(listID, all) || index < 1 || size_t(index) > all.size()) return false;
    out = all[size_t(index - 1)];
    return true;
  }
  bool GetListStrings(sLONG listID, std::vector<VString>& out) const override {
    out.clear();
    if (listID != 40) return false;
    out = {VString("alpha"), VString(), VString("gamma")};
    return true;
  }
};

bool ReadVariable(const VString& name, void* context, sLONG& out) {
  if (!context || name.ToUTF8() != "list") return false;
  out = 40;
  return true;
}

}  // namespace

TEST(LocalizedTexts, StringListsOfTheChainAnswerLast) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetResourceChain(nexa::VRefPtr<VQzStringListSource>::Adopt(new FakeStringLists).Get());
  manager->SetIndexedString(40, 3, VString("from XLIFF"));
  VString text;
  EXPECT_TRUE(manager->GetIndexedString(40, 1, text));
  EXPECT_EQ(text.ToUTF8(), "alpha");
  EXPECT_TRUE(manager->GetIndexedString(40, 3, text));
  EXPECT_EQ(text.ToUTF8(), "from XLIFF");
  // An empty string of a list counts as missing; sequences stop before it, groups keep it.
  for (sLONG index : {2, 0, -1, 4}) EXPECT_FALSE(manager->GetIndexedString(40, index, text)) << index;
  std::vector<VString> strings;
  ASSERT_TRUE(manager->GetIndexedStrings(40, strings));
  EXPECT_EQ(strings.size(), 1u);
  manager->SetResourceChain(nullptr);
  manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetResourceChain(nexa::VRefPtr<VQzStringListSource>::Adopt(new FakeStringLists).Get());
  ASSERT_TRUE(manager->GetIndexedStringGroup(40, strings));
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_TRUE(strings[1].IsEmpty());
  EXPECT_FALSE(manager->GetIndexedStringGroup(41, strings));
}

TEST(LocalizedTexts, ReferenceTextsResolveByListByKeyAndByObject) {
  auto manager = nexa::VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  manager->SetIndexedString(12000, 3, VString("Third"));
  manager->SetIndexedString(40, 1, VString("Forty"));
  manager->SetKeyedString(VString("Greeting"), VString("Hello"));
  manager->SetKeyedString(VString("G"), VString("One letter"));
  manager->SetKeyedString(VString("[ProjectForm]#}[{@Entry#}[{@Title"), VString("Project title"));
  manager->SetKeyedString(VString("Customers#}[{@Entry#}[{@Title"), VString("Table title"));
  SetLocalizedReferenceVariableReader(&ReadVariable);
  int context = 0;
  const std::vector<VString> projectPath = {VString("Title"), VString("Entry")};
  const std::vector<VString> tablePath = {VString("Title"), VString("Entry"), VString("Customers")};
  const std::vector<VString> emptyName = {VString(), VString("Entry")};
  struct {
    const char* text;
    const std::vector<VString>* path;
    void* context;
    bool found;
    const char* out;
  } cases[] = {
      {": 12000 , 3 ", nullptr, nullptr, true, "Third"},
      {":12000,4", nullptr, nullptr, false, ":12000,4"},
      {":abc,3", nullptr, nullptr, false, ":abc,3"},
      {":12000,0", nullptr, nullptr, false, ":12000,0"},
      {":<>list,1", nullptr, &context, true, "Forty"},
      {":\u25CAlist,1", nullptr, &context, true, "Forty"},
      {":<>list,1", nullptr, nullptr, false, ":<>list,1"},  // no context: the id reads 0
      {":xliff:Greeting", nullptr, nullptr, true, "Hello"},
      {":xliff:G", nullptr, nullptr, true, "One letter"},
      {":xliff:", nullptr, nullptr, false, ":xliff:"},
      {":xliff:Nothing", nullptr, nullptr, false, ":xliff:Nothing"},
      {"Plain", &projectPath, nullptr, true, "Project title"},
      {"Plain", &tablePath, nullptr, true, "Table title"},
      {"Plain", &emptyName, nullptr, false, "Plain"},
      {"", nullptr, nullptr, false, ""},
  };
  for (const auto& c : cases) {
    VString out("untouched");
    EXPECT_EQ(manager->ResolveLocalizedText(VString(c.text), c.path, c.context, out), c.found) << c.text;
    EXPECT_EQ(out.ToUTF8(), c.out) << c.text;
  }
  // The output may be the input itself.
  VString same(":12000,3");
  EXPECT_TRUE(manager->ResolveLocalizedText(same, nullptr, nullptr, same));
  EXPECT_EQ(same.ToUTF8(), "Third");
  SetLocalizedReferenceVariableReader(nullptr);
}

TEST_F(LocalizationFolder, NamedGroupsAndFilesChangedOnDisk) {
  Write("a.xlf", kFirst);
  Write("b.xlf", R"(<?xml version="1.0" encoding="UTF-8"?><xliff version="1.2"><file original="c"><body>
    <group resname="Colours"><trans-unit id="c1"><source>Red</source></trans-unit>
      <trans-unit id="c2"><source>Blue</source><target>Bleu</target></trans-unit></group>
    <group id="Sizes"><trans-unit id="s1"><source>Small</source></trans-unit></group>
  </body></file></xliff>)");
  ASSERT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_OK);
  std::vector<VString> strings;
  ASSERT_TRUE(manager->GetOrderedStringsOfGroup(VString("Colours"), strings));
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[1].ToUTF8(), "Bleu");
  ASSERT_TRUE(manager->GetOrderedStringsOfGroup(VString("Sizes"), strings));
  EXPECT_EQ(strings.size(), 1u);
  EXPECT_FALSE(manager->GetOrderedStringsOfGroup(VString("x-other"), strings));
  EXPECT_TRUE(manager->UpdateIfNeeded());
  EXPECT_EQ(Indexed(7, 1), "Un");
  // The same file rewritten later: its new texts replace the old ones.
  Write("a.xlf", kSecond);
  fs::last_write_time(root / "en.lproj" / "a.xlf", fs::last_write_time(root / "en.lproj" / "a.xlf") + std::chrono::seconds(5));
  EXPECT_TRUE(manager->UpdateIfNeeded());
  EXPECT_EQ(Indexed(7, 1), "Replaced");
  EXPECT_EQ(Keyed("Plain_Key"), "untouched");
}

TEST_F(LocalizationFolder, LocalizedFilesAreLookedForInEnglishThenTheFolderItself) {
  fs::create_directories(root / "de.lproj");
  std::ofstream(root / "de.lproj" / "only_german.xsl") << "x";
  std::ofstream(root / "en.lproj" / "english.xsl") << "x";
  std::ofstream(root / "plain.xsl") << "x";
  Write("a.xlf", kFirst);
  ASSERT_EQ(manager->LoadLocalizationFolder(root.string(), "de"), nexa::VE_FILE_NOT_FOUND);
  EXPECT_EQ(manager->RetainLocalizedFile("only_german.xsl"), (root / "de.lproj" / "only_german.xsl").string());
  EXPECT_EQ(manager->RetainLocalizedFile("english.xsl"), (root / "en.lproj" / "english.xsl").string());
  EXPECT_EQ(manager->RetainLocalizedFile("plain.xsl"), (root / "plain.xsl").string());
  EXPECT_EQ(manager->RetainLocalizedFile("missing.xsl"), "");
  EXPECT_EQ(manager->RetainLocalizedFile("../plain.xsl"), "");
  EXPECT_EQ(manager->RetainLocalizedFile("/etc/passwd"), "");
}

// How a unit's text is read: its own character data (child elements' text left out, white
// space beside them dropped), a container's units after its groups, and the units of string
// lists numbered by name or by place, their nested groups ignored.
TEST_F(LocalizationFolder, UnitTextsAndTheOrderTheyReplaceEachOther) {
  Write("t.xlf", R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2"><file><body>
<trans-unit resname="Dup"><source>outer</source></trans-unit>
<group id="G1"><trans-unit resname="Dup"><source>inner</source></trans-unit>
 <trans-unit resname="Mixed"><target>a<g>b</g>c</target></trans-unit>
 <trans-unit resname="Blank"><target>  <g>b</g>  </target><source>src</source></trans-unit>
 <trans-unit resname="Empty"><target/><source>src</source></trans-unit>
 <trans-unit resname="Space"><target>  </target></trans-unit>
 <trans-unit resname="Cdata"><target><![CDATA[<x> & y]]></target></trans-unit>
 <group resname=""><trans-unit resname="Nest"><source>n</source></trans-unit></group>
</group>
<group restype="x-STR#" resname="12"><trans-unit><source>one</source></trans-unit><trans-unit resname="5"><source>five</source></trans-unit><trans-unit resname="x"><source>three</source></trans-unit><group><trans-unit resname="Lost"><source>l</source></trans-unit></group></group>
</body></file><file><body><trans-unit resname="Second"><source>second file</source></trans-unit></body></file></xliff>
)");
  ASSERT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_OK);
  const std::pair<const char*, const char*> keyed[] = {
      {"Dup", "outer"}, {"Mixed", "ac"}, {"Blank", ""},       {"Empty", ""},         {"Space", "  "},
      {"Cdata", "<x> & y"}, {"Nest", "n"}, {"Second", "second file"}, {"Lost", "untouched"}};
  for (const auto& [key, text] : keyed) EXPECT_EQ(Keyed(key), text) << key;
  EXPECT_EQ(Indexed(12, 1), "one");
  EXPECT_EQ(Indexed(12, 3), "three");
  EXPECT_EQ(Indexed(12, 5), "five");
  EXPECT_EQ(Indexed(12, 2), "untouched");
  std::vector<VString> strings;
  ASSERT_TRUE(manager->GetOrderedStringsOfGroup(VString("G1"), strings));
  ASSERT_EQ(strings.size(), 6u);
  EXPECT_EQ(strings[1].ToUTF8(), "ac");
  EXPECT_EQ(strings[5].ToUTF8(), "<x> & y");
}

TEST_F(LocalizationFolder, FilesNestedBeyondTheXMLDepthLimitAreRefused) {
  std::string deep = "<xliff><file><body>";
  for (int i = 0; i < 300; ++i) deep += "<group>";
  deep += "<trans-unit resname=\"Deep\"><source>d</source></trans-unit>";
  for (int i = 0; i < 300; ++i) deep += "</group>";
  deep += "</body></file></xliff>";
  Write("deep.xlf", deep);
  EXPECT_EQ(manager->LoadLocalizationFolder(root.string()), nexa::VE_XML_PARSE);
  EXPECT_EQ(Keyed("Deep"), "untouched");
}
