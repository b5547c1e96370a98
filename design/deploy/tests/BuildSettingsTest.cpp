#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "design/deploy/BuildPlist.h"
#include "design/deploy/tests/DeployTestFolder.h"
#include "design/deploy/InfoBuild.h"
#include "design/deploy/LogBuild.h"
#include "resources/VXmlPrefs.h"

using nexa::sLONG;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

std::string PlistOf(const std::string& dict) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>";
}

void ParsePlist(VXmlPrefs& document, const std::string& dict) {
  ASSERT_TRUE(document.ParseText(PlistOf(dict).c_str()));
}

std::string Serialized(VXmlPrefs& document) {
  VString text;
  document.Serialize(false, nullptr, &text);
  return text.ToUTF8();
}

size_t CountOf(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

// The value is the first "string" after the matching key in its dict, whatever stands between.
TEST(BuildPlist, TheValueIsTheFirstStringAfterTheKey) {
  VXmlPrefs document;
  ParsePlist(document, "<key>A</key><key>B</key><string>x</string><key>E</key><string/><key>T</key><true/>"
                       "<key>N</key><integer>5</integer>");
  VString text("untouched");
  EXPECT_TRUE(GetPlistString(document, VString("A"), text));
  EXPECT_EQ(text.ToUTF8(), "x");
  // An integer entry is not seen: nothing is found, the value is left as it was.
  text = VString("untouched");
  EXPECT_FALSE(GetPlistString(document, VString("N"), text));
  EXPECT_EQ(text.ToUTF8(), "untouched");
  sLONG number = 42;
  EXPECT_FALSE(GetPlistLong(document, VString("N"), number));
  EXPECT_EQ(number, 42);
  // An empty string is found and is "".
  EXPECT_TRUE(GetPlistString(document, VString("E"), text));
  EXPECT_EQ(text.ToUTF8(), "");
  bool flag = false;
  EXPECT_FALSE(GetPlistBoolean(document, VString("T"), flag));
  EXPECT_FALSE(GetPlistString(document, VString("Missing"), text));
}

TEST(BuildPlist, LaterDictsReplaceEarlierOnes) {
  VXmlPrefs document;
  ASSERT_TRUE(document.ParseText("<plist><dict><key>K</key><string>first</string></dict><dict/>"
                                 "<dict><key>K</key><string>second</string></dict></plist>"));
  VString text;
  ASSERT_TRUE(GetPlistString(document, VString("K"), text));
  EXPECT_EQ(text.ToUTF8(), "second");
  // A root that is not "plist" has no keys.
  VXmlPrefs other;
  ASSERT_TRUE(other.ParseText("<dict><key>K</key><string>v</string></dict>"));
  EXPECT_FALSE(GetPlistString(other, VString("K"), text));
}

TEST(BuildPlist, SettingAKeyInAnEmptyDocumentMakesThePlist) {
  VXmlPrefs document;
  SetPlistString(document, VString("BuildName"), VString("Shop"));
  SetPlistLong(document, VString("BuildCurrentVers"), 7);
  SetPlistBoolean(document, VString("NoQueryForUpgrade"), true);
  const std::string xml = Serialized(document);
  EXPECT_NE(xml.find("<plist><dict><key>BuildName</key><string>Shop</string><key>BuildCurrentVers</key>"
                     "<string>7</string><key>NoQueryForUpgrade</key><string>true</string></dict></plist>"),
            std::string::npos)
      << xml;
  VString text;
  ASSERT_TRUE(GetPlistString(document, VString("BuildName"), text));
  EXPECT_EQ(text.ToUTF8(), "Shop");
  sLONG version = 0;
  ASSERT_TRUE(GetPlistLong(document, VString("BuildCurrentVers"), version));
  EXPECT_EQ(version, 7);
  // What the writer gives a boolean reads back as that boolean.
  bool flag = false;
  ASSERT_TRUE(GetPlistBoolean(document, VString("NoQueryForUpgrade"), flag));
  EXPECT_TRUE(flag);
  SetPlistBoolean(document, VString("NoQueryForUpgrade"), false);
  ASSERT_TRUE(GetPlistBoolean(document, VString("NoQueryForUpgrade"), flag));
  EXPECT_FALSE(flag);
}

TEST(BuildPlist, SettingReplacesTheValueOrAddsAnEntry) {
  VXmlPrefs document;
  ParsePlist(document, "<key>A</key><string>old</string><key>B</key>");
  EXPECT_TRUE(SetPlistString(document, VString("A"), VString("new")));
  // A key with no value after it gains a second entry.
  EXPECT_TRUE(SetPlistString(document, VString("B"), VString("2")));
  EXPECT_TRUE(SetPlistString(document, VString("C"), VString("c")));
  const std::string xml = Serialized(document);
  EXPECT_EQ(CountOf(xml, "<key>A</key>"), 1u);
  EXPECT_EQ(CountOf(xml, "old"), 0u);
  EXPECT_EQ(CountOf(xml, "<key>B</key>"), 2u);
  VString text;
  ASSERT_TRUE(GetPlistString(document, VString("A"), text));
  EXPECT_EQ(text.ToUTF8(), "new");
  ASSERT_TRUE(GetPlistString(document, VString("C"), text));
  EXPECT_EQ(text.ToUTF8(), "c");
  ASSERT_TRUE(GetPlistString(document, VString("B"), text));
  EXPECT_EQ(text.ToUTF8(), "2");
}

// Where what would be written is not what the key reads afterwards, the key is refused and the
// document stays as it was: another key's string is never changed in its place.
TEST(BuildPlist, SettingAKeyThatWouldNotReadBackIsRefused) {
  struct Case {
    const char* plist;  // the children of the root
    const char* problem;
  };
  const Case cases[] = {
      {"<dict><key>A</key><true/><key>B</key><string>x</string></dict>", "holds true, not a string"},
      {"<dict><key>A</key><integer>4</integer><key>B</key><string>x</string></dict>", "holds integer, not a string"},
      {"<dict><key>A</key><array><string>in</string></array><key>B</key><string>x</string></dict>",
       "holds array, not a string"},
      {"<dict><key>A</key><integer>4</integer></dict>", "holds integer, not a string"},
      // A key with no value whose reading goes on to the next key's string.
      {"<dict><key>A</key><key>B</key><string>x</string></dict>", "another key's string would be read"},
      // A later dict's first string is read for any key found before it.
      {"<dict><key>K</key><string>k</string></dict><dict><key>B</key><string>x</string></dict>",
       "another key's string would be read"},
  };
  for (const Case& c : cases) {
    VXmlPrefs document;
    ASSERT_TRUE(document.ParseText((std::string("<plist>") + c.plist + "</plist>").c_str())) << c.plist;
    const std::string before = Serialized(document);
    VString problem;
    EXPECT_FALSE(SetPlistString(document, VString("A"), VString("y"), &problem)) << c.plist;
    EXPECT_NE(problem.ToUTF8().find(c.problem), std::string::npos) << problem.ToUTF8();
    EXPECT_NE(problem.ToUTF8().find("\"A\""), std::string::npos) << problem.ToUTF8();
    EXPECT_EQ(Serialized(document), before) << c.plist;
    EXPECT_FALSE(SetPlistLong(document, VString("A"), 3)) << c.plist;
    EXPECT_EQ(Serialized(document), before) << c.plist;
  }
  // A document of another kind is not made one.
  VXmlPrefs other;
  ASSERT_TRUE(other.ParseText("<root><dict><key>K</key><string>v</string></dict></root>"));
  const std::string before = Serialized(other);
  VString problem;
  EXPECT_FALSE(SetPlistBoolean(other, VString("K"), true, &problem));
  EXPECT_NE(problem.ToUTF8().find("not a property list"), std::string::npos) << problem.ToUTF8();
  EXPECT_EQ(Serialized(other), before);
}

// An element whose name is "dict" in another case is not the dict: a key set beside it goes
// into a dict of its own, the element keeps its text.
TEST(BuildPlist, AKeySetBesideAnElementNamedDictInAnotherCaseGoesIntoADictOfItsOwn) {
  VXmlPrefs document;
  ASSERT_TRUE(document.ParseText("<plist><diCt>\n<key>K</key><string>v</string></diCt></plist>"));
  ASSERT_TRUE(SetPlistString(document, VString("BuildName"), VString("Shop")));
  EXPECT_EQ(Serialized(document).substr(Serialized(document).find("<plist>")),
            "<plist><diCt>\n<key>K</key><string>v</string></diCt><dict><key>BuildName</key><string>Shop</string></dict></plist>");
  VString text;
  ASSERT_TRUE(GetPlistString(document, VString("BuildName"), text));
  EXPECT_EQ(text.ToUTF8(), "Shop");
}

TEST(BuildPlist, OpenedFilesNeverReachOutside) {
  DeployTestFolder f;
  const std::string secret = f.Write("secret.txt", "SECRET");
  const std::string plist = f.Write(
      "Info.plist", "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [<!ENTITY x SYSTEM \"file://" + secret +
                        "\">]>\n<plist><dict><key>BuildName</key><string>&x;</string></dict></plist>");
  std::unique_ptr<VXmlPrefsFile> document = OpenPlistFile(VString(plist.c_str()));
  VString text;
  if (GetPlistString(*document, VString("BuildName"), text)) {
    EXPECT_EQ(text.ToUTF8().find("SECRET"), std::string::npos);
  }
  // A missing file is an empty document.
  std::unique_ptr<VXmlPrefsFile> missing = OpenPlistFile(VString((f.path / "none.plist").string().c_str()));
  ASSERT_TRUE(missing);
  EXPECT_FALSE(GetPlistString(*missing, VString("BuildName"), text));
  // A bundle's is in Contents.
  f.Write("App.bundle/Contents/Info.plist", PlistOf("<key>CFBundleName</key><string>App</string>"));
  std::unique_ptr<VXmlPrefsFile> bundle = OpenBundleInfoPlist(VString((f.path / "App.bundle").string().c_str()));
  ASSERT_TRUE(GetPlistString(*bundle, VString("CFBundleName"), text));
  EXPECT_EQ(text.ToUTF8(), "App");
}

// A damaged file read as far as it goes, then its build settings, can leave a document the
// writer refuses ("unrecognized node type"): that ended the program, and a save would have
// taken the empty output for an empty document and deleted the file.
TEST(BuildPlist, ADocumentTheWriterRefusesIsNotSavedAndTheFileStays) {
  DeployTestFolder f;
  const fs::path path = f.path / "Info.plist";
  // The stored fuzz input: its first byte chose the plist reader.
  std::ifstream in(QZ_SOURCE_DIR "/fuzz/regressions/build_settings/damaged-plist-the-writer-refuses", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 1u);
  std::ofstream(path, std::ios::binary) << bytes.substr(1);
  const auto before = fs::file_size(path);
  std::unique_ptr<VXmlPrefsFile> document = OpenPlistFile(VString(path.string().c_str()));
  ASSERT_TRUE(document);
  InfoBuild settings;
  ReadBuildSettings(*document, settings);
  VString text;
  EXPECT_FALSE(document->Serialize(false, nullptr, &text));
  EXPECT_EQ(document->Save(), nexa::VE_FILE_CANNOT_WRITE);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), before);
}

TEST(InfoBuild, AbsentKeysTakeTheirDefaults) {
  struct Case {
    const char* dict;
    const char* host;
    sLONG current, lowest, highest;
    const char* publication;
  };
  const Case cases[] = {
      {"<key>BuildName</key><string>Shop</string><key>BuildCurrentVers</key><string>7</string>", "", 7, 7, 7, "Shop"},
      {"<key>BuildName</key><string>Shop</string>", "", 1, 1, 1, "Shop"},
      {"<key>BuildName</key><string>Shop</string>", "Published", 1, 1, 1, "Published"},
      {"<key>BuildName</key><string>Shop</string><key>PublishName</key><string>Web</string>"
       "<key>BuildCurrentVers</key><string>3</string><key>BuildRangeVersMin</key><string>2</string>"
       "<key>BuildRangeVersMax</key><string>4</string>",
       "Published", 3, 2, 4, "Web"},
      // A version stored as an integer is not seen.
      {"<key>BuildName</key><string>Shop</string><key>BuildCurrentVers</key><integer>7</integer>", "", 1, 1, 1, "Shop"},
  };
  for (const Case& c : cases) {
    VXmlPrefs document;
    ParsePlist(document, c.dict);
    InfoBuild settings{VString(c.host)};
    ReadBuildSettings(document, settings);
    EXPECT_EQ(settings.fCurrentVersion, c.current) << c.dict;
    EXPECT_EQ(settings.fLowestVersion, c.lowest) << c.dict;
    EXPECT_EQ(settings.fHighestVersion, c.highest) << c.dict;
    EXPECT_EQ(settings.fPublicationName.ToUTF8(), c.publication) << c.dict;
  }
}

TEST(InfoBuild, ReadsEveryKeyIntoTheClientProfile) {
  VXmlPrefs document;
  ParsePlist(document,
             "<key>BuildName</key><string>Shop</string><key>BuildIPAdress</key><string>10.0.0.2</string>"
             "<key>BuildIPPort</key><string>80</string><key>BuildHardLink</key><string>hl</string>"
             "<key>BuildComment</key><string>c</string><key>BuildCopyright</key><string>(c)</string>"
             "<key>BuildLegalTRADEMARKS</key><string>tm</string><key>BuildPrivateBuild</key><string>pb</string>"
             "<key>BuildInfoVersion</key><string>2.1</string><key>BuildCompanyName</key><string>Co</string>"
             "<key>BuildExtentionFolder</key><string>Ext</string><key>BuildUserIconPath</key><string>i.png</string>"
             "<key>BuildCreator</key><string>1364938802</string><key>BuildInternalName</key><string>in</string>"
             "<key>BuildFileDescription</key><string>fd</string><key>BuildSpecialBuild</key><string>sb</string>");
  InfoBuild settings;
  ReadBuildSettings(document, settings);
  EXPECT_EQ(settings.fApplicationName.ToUTF8(), "Shop");
  EXPECT_EQ(settings.fAddress.ToUTF8(), "10.0.0.2");
  EXPECT_EQ(settings.fPort.ToUTF8(), "80");
  EXPECT_EQ(settings.fHardLink.ToUTF8(), "hl");
  const InfoBuildProfile* profile = settings.GetProfile(2);
  ASSERT_EQ(profile, settings.GetProfile(3));
  EXPECT_EQ(profile->comments.ToUTF8(), "c");
  EXPECT_EQ(profile->copyright.ToUTF8(), "(c)");
  EXPECT_EQ(profile->trademarks.ToUTF8(), "tm");
  EXPECT_EQ(profile->privateBuild.ToUTF8(), "pb");
  EXPECT_EQ(profile->version.ToUTF8(), "2.1");
  EXPECT_EQ(profile->companyName.ToUTF8(), "Co");
  EXPECT_EQ(profile->extensionsFolder.ToUTF8(), "Ext");
  EXPECT_EQ(profile->iconPath.ToUTF8(), "i.png");
  EXPECT_EQ(profile->creator, 1364938802);
  EXPECT_EQ(profile->internalName.ToUTF8(), "in");
  EXPECT_EQ(profile->fileDescription.ToUTF8(), "fd");
  EXPECT_EQ(profile->specialBuild.ToUTF8(), "sb");
  // Only the second profile is read from keys.
  EXPECT_TRUE(settings.GetProfile(1)->companyName.IsEmpty());
  EXPECT_TRUE(settings.GetProfile(4)->companyName.IsEmpty());
  EXPECT_EQ(settings.GetProfile(5), nullptr);
}

TEST(InfoBuild, WritesOnlyIntoAnExistingFileByMode) {
  DeployTestFolder f;
  InfoBuild settings;
  settings.fApplicationName = VString("Shop");
  settings.fHardLink = VString("link");
  settings.fCurrentVersion = 3;
  settings.fLowestVersion = 2;
  settings.fHighestVersion = 4;
  settings.fPublicationName.Clear();
  settings.fDataFileConversionMode = 5;
  // No Info.plist: none is made.
  fs::create_directories(f.path / "App" / "Resources");
  WriteBuildSettingsInResources(settings, VString((f.path / "App").string().c_str()), 1);
  EXPECT_FALSE(fs::exists(f.path / "App" / "Resources" / "Info.plist"));
  // Given the Resources folder itself, or the folder above it.
  f.Write("App/Resources/Info.plist", PlistOf("<key>CFBundleName</key><string>Shop</string>"));
  WriteBuildSettingsInResources(settings, VString((f.path / "App" / "Resources").string().c_str()), 1);
  std::unique_ptr<VXmlPrefsFile> info =
      OpenPlistFile(VString((f.path / "App" / "Resources" / "Info.plist").string().c_str()));
  VString text;
  sLONG number = 0;
  ASSERT_TRUE(GetPlistString(*info, VString("BuildName"), text));
  EXPECT_EQ(text.ToUTF8(), "Shop");
  // An empty publication name is written as the application's name.
  ASSERT_TRUE(GetPlistString(*info, VString("PublishName"), text));
  EXPECT_EQ(text.ToUTF8(), "Shop");
  ASSERT_TRUE(GetPlistLong(*info, VString("BuildRangeVersMin"), number));
  EXPECT_EQ(number, 2);
  ASSERT_TRUE(GetPlistLong(*info, VString("BuildCurrentVers"), number));
  EXPECT_EQ(number, 3);
  EXPECT_FALSE(GetPlistString(*info, VString("DataFileConversionMode"), text));
  // Mode 0 writes the conversion mode alone; mode 2 adds the link marker.
  f.Write("B/Resources/Info.plist", PlistOf("<key>CFBundleName</key><string>B</string>"));
  WriteBuildSettingsInResources(settings, VString((f.path / "B").string().c_str()), 0);
  info = OpenPlistFile(VString((f.path / "B" / "Resources" / "Info.plist").string().c_str()));
  ASSERT_TRUE(GetPlistLong(*info, VString("DataFileConversionMode"), number));
  EXPECT_EQ(number, 5);
  EXPECT_FALSE(GetPlistString(*info, VString("BuildName"), text));
  f.Write("C.app/Contents/Info.plist", PlistOf("<key>CFBundleName</key><string>C</string>"));
  WriteBuildSettingsInContents(settings, VString((f.path / "C.app").string().c_str()), 2);
  info = OpenBundleInfoPlist(VString((f.path / "C.app").string().c_str()));
  ASSERT_TRUE(GetPlistString(*info, VString("BuildLink"), text));
  EXPECT_EQ(text.ToUTF8(), "aaaa");
  ASSERT_TRUE(GetPlistString(*info, VString("BuildHardLink"), text));
  EXPECT_EQ(text.ToUTF8(), "link");
  // A file that does not load is left as it is.
  const std::string broken = f.Write("D/Resources/Info.plist", "<plist><dict>");
  WriteBuildSettingsInResources(settings, VString((f.path / "D").string().c_str()), 1);
  EXPECT_EQ(f.Read("D/Resources/Info.plist"), "<plist><dict>");
}

TEST(LogBuild, PublishesCodesByTheTable) {
  struct Case {
    sLONG code;
    sLONG published;
    const char* name;
  };
  const Case cases[] = {{0, 0, "NO_ERR"},
                        {109, 0, "Component already exists"},
                        {47, 13, "INVALID_UNKOWN"},
                        {4711, 13, "UNKNOWN_ERROR"},
                        {-43, 13, "UNKNOWN_ERROR"},
                        {70, 20, "PROJECTXML_NOT_FOUND"},
                        {110, 35, "NOT_BUILDAPP_XML"},
                        {122, 43, "APPLICATION_VERSION_NUMBER_NOT_IN_RANGE"}};
  for (const Case& c : cases) {
    VString name;
    EXPECT_EQ(GetBuildResultName(c.code, &name), c.published) << c.code;
    EXPECT_EQ(name.ToUTF8(), c.name) << c.code;
    EXPECT_EQ(GetBuildResultName(c.code, nullptr), c.published);
  }
}

TEST(LogBuild, WritesOneLogElementAMessageInPlaceOfAnEarlierLog) {
  DeployTestFolder f;
  const std::string path = (f.path / "BuildApplicationLog.xml").string();
  {
    LogBuild earlier{VString(path.c_str())};
    for (int i = 0; i < 3; ++i) earlier.AddMessage(0, 2, 1, VString("old"), false);
    ASSERT_EQ(earlier.Save(), nexa::VE_OK);
  }
  LogBuild log{VString(path.c_str())};
  log.AddMessage(110, 0, 4, VString("not a plist"), false);
  log.AddMessage(0, 7, 9, VString("odd"), false);
  EXPECT_TRUE(log.HasErrors());
  EXPECT_EQ(log.GetTarget(1).ToUTF8(), "Common");
  EXPECT_EQ(log.GetMessageType(2).ToUTF8(), "Unknown Type");
  EXPECT_EQ(log.GetTarget(2).ToUTF8(), "Unknown Target");
  EXPECT_EQ(log.GetMessage(3).ToUTF8(), "");
  ASSERT_EQ(log.Save(), nexa::VE_OK);
  // Saving again writes the same entries at the same places.
  ASSERT_EQ(log.Save(), nexa::VE_OK);
  const std::string xml = f.Read("BuildApplicationLog.xml");
  EXPECT_EQ(CountOf(xml, "<Log>"), 2u) << xml;
  EXPECT_EQ(CountOf(xml, "old"), 0u);
  // The five values in their order, each an element.
  const std::regex entry(
      "<Log>\\s*<MessageType>Error</MessageType>\\s*<Target>Common</Target>\\s*<CodeDesc>NOT_BUILDAPP_XML</CodeDesc>"
      "\\s*<CodeId>35</CodeId>\\s*<Message>not a plist</Message>\\s*</Log>");
  EXPECT_TRUE(std::regex_search(xml, entry)) << xml;
  EXPECT_NE(xml.find("<BuildApplicationLog>"), std::string::npos);
}

TEST(LogBuild, StampsMessagesWithTheLocalTime) {
  DeployTestFolder f;
  LogBuild log{VString((f.path / "log.xml").string().c_str())};
  log.AddMessage(0, 2, 1, VString("built"), true);
  log.AddMessage(0, 2, 1, VString("plain"), false);
  EXPECT_TRUE(std::regex_match(log.GetMessage(1).ToUTF8(), std::regex("built \\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\]")))
      << log.GetMessage(1).ToUTF8();
  EXPECT_EQ(log.GetMessage(2).ToUTF8(), "plain");
  EXPECT_FALSE(log.HasErrors());
}
