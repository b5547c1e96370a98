// Loading plug-ins as the opening of a database does: duplicates stop the open, plug-ins that
// cannot run report their status text, ids of 15000 and more are told apart by name, and a
// plug-in without a manifest is described by its legacy resource files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/VDatabaseServices.h"
#include "language/interpreter/VSmartConstants.h"
#include "plugins/host/PluginBundles.h"
#include "database/tests/OpenTestSupport.h"
#include "plugins/host/tests/PluginHostFixture.h"
#include "plugins/host/PluginFileExtensions.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/host/VQzPluginManifest.h"
#include "resources/VLegacyResourceFile.h"

namespace {

class PluginLoading : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    open_test::LoadProgramTexts();
  }
  static std::string StatusText(int status) {
    VString text;
    GetLocalizedStringByKeyString(VString(("ERR_PLUG_" + std::to_string(status)).c_str()), text);
    return text.ToUTF8();
  }
  // Calls a command aloud; answers whether the plug-in was called.
  bool CallAloud(const char* command) {
    int32_t result = -1;
    return CallPluginCommandByIndex(nullptr, Command(command), nullptr, &result, false);
  }
};

// The database's services with the plug-in loader, put back afterwards.
struct StPluginServices {
  VDatabaseServices saved = GetDatabaseServices();
  StPluginServices() { InstallPluginServices(); }
  ~StPluginServices() { GetDatabaseServices() = saved; }
};

std::vector<nexa::uBYTE> Big16(std::initializer_list<int> words) {
  std::vector<nexa::uBYTE> out;
  for (int w : words) out.push_back(nexa::uBYTE(w >> 8)), out.push_back(nexa::uBYTE(w));
  return out;
}

void AppendPString(std::vector<nexa::uBYTE>& out, const std::string& text) {
  out.push_back(nexa::uBYTE(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::vector<nexa::uBYTE> StringList(const std::vector<std::string>& strings) {
  std::vector<nexa::uBYTE> out = Big16({int(strings.size())});
  for (const std::string& s : strings) AppendPString(out, s);
  return out;
}

struct Resource {
  const char* type;
  int id;
  const char* name;
  std::vector<nexa::uBYTE> data;
};

void WriteResourceFile(const fs::path& path, const std::vector<Resource>& resources) {
  ASSERT_TRUE(VLegacyResourceFile::CreateEmpty(path.string()));
  nexa::VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(path.string(), file), 0);
  file->SetReadOnly(false);
  for (const Resource& r : resources) {
    const nexa::OsType type = nexa::MakeOsType(r.type[0], r.type[1], r.type[2], r.type[3]);
    ASSERT_EQ(file->AddResource(type, nexa::sWORD(r.id), VString(r.name), r.data.data(), r.data.size()), 0);
  }
  ASSERT_EQ(file->Update(), 0);
}

// QzOther's library (legacy entry; its command 6 doubles a long integer, 4 answers the host's
// version) described by resources: no name in 'QBNX', so the first theme names it.
// One 40-byte record of an 'ExtW' resource.
void AppendExtension(std::vector<nexa::uBYTE>& out, const char* type, const char* extension, const std::string& text) {
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), extension, extension + 3);
  std::string description = text;
  description.resize(33, '\0');
  out.insert(out.end(), description.begin(), description.end());
}

std::vector<Resource> DescribingResources() {
  std::vector<nexa::uBYTE> bundle = Big16({1, 0, 0, 0, 15010});  // one entry; the list id at byte 8
  std::vector<nexa::uBYTE> themes = Big16({2});
  AppendPString(themes, "Numbers");
  AppendPString(themes, "Host");
  std::vector<nexa::uBYTE> version = {1, 2, 0x80, 0, 0, 0};
  AppendPString(version, "1.2");
  AppendPString(version, "1.2, the test plug-in");
  return {{"QBNX", 15002, "", bundle},
          {"STR#", 15010, "", StringList({"QzRes Unused", "", "QzRes Process:L", "QzRes Version:L", "QzRes Refused:L",
                                          "QzRes Twice(&L):L"})},
          {"THM#", 15002, "", themes},
          {"FON#", 15002, "", {0, 0, 2, 2, 0, 1}},
          {"vers", 1, "", version}};
}

constexpr uint32_t kResDocument = nexa::MakeOsType('Q', 'Z', 'R', 'd');

}  // namespace

TEST_F(PluginLoading, TheSameIdBelow15000InTwoFoldersKeepsTheDatabaseClosed) {
  storex_test::TempDir dir;
  const std::string structure = dir.File("Base.QZB");
  open_test::MakeStructure(structure, 1);
  StPluginServices services;
  Configure({"main", "duplicate"});
  {
    open_test::StHostDatabase host(open_test::Parameters(structure, dir.File("Base.QZD"), true).Get());
    EXPECT_FALSE(host.database);
  }
  // The open failed after it had made the data file: nothing of it is left.
  for (const char* file : {"Base.QZD", "Base.QZD-wal", "Base.QZD-shm", "Base.journal"})
    EXPECT_FALSE(fs::exists(dir.File(file))) << file;
  EXPECT_TRUE(Shown("QzTestAgain"));  // -9983 names the plug-in found twice
  EXPECT_EQ(Log().find("-1"), std::string::npos);  // nobody was initialised
  UnloadPlugins();

  // Without the second folder the same database opens and initialises its plug-ins.
  Configure({"main"});
  {
    open_test::StHostDatabase host(open_test::Parameters(structure, dir.File("Base.QZD"), true).Get());
    EXPECT_TRUE(host.database);
    EXPECT_NE(Log().find("QzTest -1"), std::string::npos);
  }
}

// Each plug-in that cannot run is told once when it is loaded and at each call aloud, with its
// file and why it cannot run.
TEST_F(PluginLoading, PluginsThatCannotRunReportTheirStatusTextFileAndReason) {
  const fs::path db = fFolder / "db";
  fs::create_directories(db / "MacQzX");
  fs::copy(TestPlugins() / "main" / "QzOther.bundle", db / "MacQzX" / "QzOther.bundle", fs::copy_options::recursive);
  // A library anyone may change is refused.
  const fs::path open = fFolder / "open";
  fs::create_directories(open);
  fs::copy(TestPlugins() / "main" / "QzTest.bundle", open / "QzTest.bundle", fs::copy_options::recursive);
  const fs::path writable = open / "QzTest.bundle" / "Contents" / "Linux64" / "QzTest.so";
  fs::permissions(writable, fs::perms::others_write, fs::perm_options::add);
  ::setenv("QZ_RUN_DATABASE_PLUGINS", "1", 1);  // the Mac folder is described all the same
  ::setenv("QZ_PLUGIN_FOLDERS",
           ((TestPlugins() / "noentry").string() + ":" + (TestPlugins() / "described").string() + ":" + open.string()).c_str(), 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(LoadFrom(db / "Base.QZB"));
  const std::string loadLog = testing::internal::GetCapturedStderr();
  struct Case {
    const char* plugin;
    const char* command;
    int status;
    std::string file, reason;
    bool logged;
  } cases[] = {
      {"NoEntry", "NoEntry Call", 1, (TestPlugins() / "noentry" / "NoEntry.bundle/Contents/Linux64/NoEntry.so").string(),
       "exports neither QuazPackex nor QuazPack", true},
      {"QzDescribed", "QzDescribed Call", 1, (TestPlugins() / "described" / "QzDescribed.bundle").string(),
       "holds no library", true},
      {"QzTest", "QzTest Twice", 1, writable.string(), "is writable by others", true},
      {"QzOther", "QzOther Twice", 6, (db / "MacQzX" / "QzOther.bundle").string(), "only described", false},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    VQzPlugin* p = Plugin(c.plugin);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fStatus, c.status);
    EXPECT_FALSE(p->fLoaded);
    ASSERT_GT(Command(c.command), 0);  // the language knows the command
    const std::string text = StatusText(c.status);
    EXPECT_EQ(text.find("ERR_PLUG"), std::string::npos) << text;  // an authored text
    // Told once at load, by its file and reason.
    const std::string line = "plug-in " + std::string(c.plugin) + ": " + c.file;
    const size_t at = loadLog.find(line);
    if (c.logged) {
      ASSERT_NE(at, std::string::npos) << loadLog;
      EXPECT_NE(loadLog.find(c.reason, at), std::string::npos) << loadLog;
      EXPECT_EQ(loadLog.find(line, at + 1), std::string::npos) << loadLog;
    } else {
      EXPECT_EQ(at, std::string::npos) << loadLog;
    }
    int32_t result = -1;
    const size_t quiet = fResponder.GetRequests().size();
    EXPECT_FALSE(CallPluginCommandByIndex(nullptr, Command(c.command), nullptr, &result, true));
    EXPECT_EQ(fResponder.GetRequests().size(), quiet);  // quiet: nothing shown
    EXPECT_EQ(result, -1);  // the result is left as it was
    const size_t before = fResponder.GetRequests().size();
    EXPECT_FALSE(CallAloud(c.command));
    EXPECT_EQ(fResponder.GetRequests().size(), before + 1);
    EXPECT_TRUE(Shown(text, before));
    EXPECT_TRUE(Shown(c.plugin, before));
    EXPECT_TRUE(Shown(c.file, before));
    EXPECT_TRUE(Shown(c.reason, before));
    EXPECT_FALSE(Shown("STR#", before));  // no raw resource id stands in for a text
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // calls do not log it again
  EXPECT_EQ(Log().find("QzOther"), std::string::npos);  // no code of theirs ran
  EXPECT_EQ(Log().find("QzDescribed"), std::string::npos);
  EXPECT_EQ(Log().find("QzTest"), std::string::npos);
  ::unsetenv("QZ_RUN_DATABASE_PLUGINS");
}

// A manifest that is there but cannot serve is named with what is wrong with it; a bundle
// without one is not a broken manifest.
TEST_F(PluginLoading, ABrokenManifestIsNamedWithItsFault) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"{\"name\": \"Broken\", \"id\": 15444,", "is not valid JSON"},
      {"[1, 2]", "is not a JSON object"},
      {"{\"id\": 15444, \"commands\": [{\"syntax\": \"B\"}]}", "has no \"name\" text"},
      {"{\"name\": \"Broken\", \"id\": \"15444\", \"commands\": [{\"syntax\": \"B\"}]}", "has no numeric \"id\""},
      {"{\"name\": \"Broken\", \"id\": 15444, \"commands\": [{\"name\": \"B\"}]}", "lists no command"},
      {"{\"name\": \"Broken\", \"id\": 1e300, \"commands\": [{\"syntax\": \"B\"}]}", "has an \"id\" out of range"},
      {"{\"name\": \"Broken\", \"id\": -2147483649, \"commands\": [{\"syntax\": \"B\"}]}", "has an \"id\" out of range"},
  };
  const fs::path bundle = fFolder / "broken" / "Broken.bundle";
  fs::create_directories(bundle / "Contents");
  std::string problem = "left over";
  EXPECT_EQ(ReadPluginManifest(bundle, &problem), nullptr);
  EXPECT_EQ(problem, "");
  const std::string file = (bundle / "Contents" / "manifest.json").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(bundle / "Contents" / "manifest.json") << c.text;
    EXPECT_EQ(ReadPluginManifest(bundle, &problem), nullptr);
    EXPECT_EQ(problem.rfind(file, 0), 0u) << problem;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
  }
  // The structure builder reads the configured folders' manifests the same way.
  ::setenv("QZ_PLUGIN_FOLDERS", (fFolder / "broken").c_str(), 1);
  std::vector<std::string> problems;
  DescribeConfiguredPluginCommands(&problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(file, 0), 0u) << problems[0];
}

// A manifest others could change is refused as its library would be.
TEST_F(PluginLoading, AManifestOthersCanWriteIsRefused) {
  const fs::path bundle = fFolder / "open" / "Open.bundle";
  fs::create_directories(bundle / "Contents");
  const fs::path file = bundle / "Contents" / "manifest.json";
  std::ofstream(file) << "{\"name\": \"Open\", \"id\": 15444, \"commands\": [{\"syntax\": \"B\"}]}";
  for (const auto& [mode, read] : std::vector<std::pair<mode_t, bool>>{{0644, true}, {0646, false}, {0666, false}}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    std::string problem;
    EXPECT_EQ(ReadPluginManifest(bundle, &problem) != nullptr, read) << std::oct << mode;
    EXPECT_EQ(problem, read ? std::string() : file.string() + " is writable by others");
  }
}

TEST_F(PluginLoading, IdsOf15000AndMoreAreToldApartByName) {
  const fs::path before = fs::current_path();
  ASSERT_TRUE(Load({"sameid"}));
  EXPECT_EQ(fs::current_path(), before);  // a load never moves the process's folder
  for (const char* name : {"QzSameA", "QzSameB"}) {
    VQzPlugin* p = Plugin(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->fID, 15123);
    EXPECT_EQ(p->fStatus, 0);
  }
  int32_t value = 21, doubled = 0, result = 0;
  void* params[] = {&value, &doubled};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzSameB Twice"), params, &result, true));
  EXPECT_EQ(doubled, 42);
  EXPECT_NE(Log().find("QzSameB 6"), std::string::npos);
  EXPECT_EQ(Log().find("QzSameA 6"), std::string::npos);
}

TEST_F(PluginLoading, APluginWithoutManifestIsDescribedByItsResources) {
  const fs::path library = TestPlugins() / "main" / "QzOther.bundle" / "Contents" / "Linux64" / "QzOther.so";
  const fs::path folder = fFolder / "res";
  // A bundle, and a loose library with its resource file beside it.
  const fs::path bundle = folder / "QzRes.bundle" / "Contents" / "Linux64";
  fs::create_directories(bundle);
  fs::copy_file(library, bundle / "QzRes.so");
  std::vector<Resource> described = DescribingResources();
  std::vector<nexa::uBYTE> extensions;
  AppendExtension(extensions, "QZRd", "qrd", "R\x8Esum\x8E");  // "Résumé" in the Mac set
  AppendExtension(extensions, "QZRe", "qre", std::string(40, 'x'));  // no zero within the record
  described.push_back({"ExtW", 128, "", extensions});
  WriteResourceFile(bundle / "QzRes.rsr", described);
  // The property list gives the version and the bundle name; 'vers' the copyright it lacks.
  std::ofstream(bundle.parent_path() / "Info.plist")
      << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
         "<key>CFBundleShortVersionString</key>\n  <string>2.0 &amp; more</string>\n"
         "<key>CFBundleName</key><string>Res Bundle</string>\n</dict></plist>\n";
  fs::create_directories(fFolder / "loose");
  fs::copy_file(library, fFolder / "loose" / "QzLoose.so");
  std::vector<Resource> loose = DescribingResources();
  loose[0] = {"QBNX", 15004, "QzLoose", Big16({1, 0, 0, 0, 15010})};
  loose[1].data = StringList({"QzLoose Unused", "", "", "", "", "QzLoose Twice(&L):L"});
  std::vector<nexa::uBYTE> sameType;
  AppendExtension(sameType, "QZRd", "zzz", "Another");
  loose.push_back({"ExtW", 128, "", sameType});
  WriteResourceFile(fFolder / "loose" / "QzLoose.rsr", loose);
  ::setenv("QZ_PLUGIN_FOLDERS", ((folder).string() + ":" + (fFolder / "loose").string()).c_str(), 1);
  ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB"));

  VQzPlugin* p = Plugin("Numbers");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fID, 15002);
  EXPECT_EQ(p->fResourceListID, 15010);
  EXPECT_EQ(p->fStatus, 0);
  EXPECT_FALSE(p->fExtended);
  EXPECT_EQ(p->fVersion.ToUTF8(), "2.0 & more");
  EXPECT_EQ(p->fBundleName.ToUTF8(), "Res Bundle");
  EXPECT_EQ(p->fCopyright.ToUTF8(), "1.2, the test plug-in");
  // Its file types: descriptions in the ANSI code page; the first plug-in naming a type keeps it.
  char extension[4], description[33];
  ASSERT_TRUE(FindFileExtensionEntry(kResDocument, extension, description));
  EXPECT_STREQ(extension, "qrd");
  EXPECT_STREQ(description, "R\xE9sum\xE9");
  ASSERT_TRUE(FindFileExtensionEntry(nexa::MakeOsType('Q', 'Z', 'R', 'e'), extension, description));
  EXPECT_EQ(std::string(description), std::string(32, 'x'));
  EXPECT_FALSE(FindFileExtensionEntry(nexa::MakeOsType('n', 'o', 'n', 'e'), extension, nullptr));
  // 'FON#' byte N is command N's theme.
  const sLONG first = p->fFirstCommand;
  ASSERT_EQ(p->fThemeLists.size(), 2u);
  EXPECT_EQ(p->GetThemeName(2).ToUTF8(), "Host");
  EXPECT_TRUE(p->GetThemeName(3).IsEmpty());
  EXPECT_EQ(p->fThemeLists[0], (std::vector<nexa::sWORD>{nexa::sWORD(first + 6)}));
  EXPECT_EQ(p->fThemeLists[1], (std::vector<nexa::sWORD>{nexa::sWORD(first + 3), nexa::sWORD(first + 4)}));
  int32_t value = 21, doubled = 0, result = 0, version = 0;
  void* params[] = {&value, &doubled};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzRes Twice"), params, &result, true));
  EXPECT_EQ(doubled, 42);
  void* versionParams[] = {&version};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzRes Version"), versionParams, &result, true));
  EXPECT_EQ(version, kPluginHostVersion);

  VQzPlugin* l = Plugin("QzLoose");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->fStatus, 0);
  value = 5;
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzLoose Twice"), params, &result, true));
  EXPECT_EQ(doubled, 10);
}

// A plug-in known by its id (below 15000) described by its resources: the localized folder's
// resources are searched first (and are the current file while it is called), and its strings
// file gives the copyright; its smart constants are read.
TEST_F(PluginLoading, APluginKnownByItsIdTakesItsLocalizedResourcesAndCopyright) {
  const fs::path library = TestPlugins() / "main" / "QzOther.bundle" / "Contents" / "Linux64" / "QzOther.so";
  const fs::path folder = fFolder / "localized";
  const fs::path contents = folder / "QzLoc.bundle" / "Contents";
  fs::create_directories(contents / "Linux64");
  fs::create_directories(contents / "Resources" / "en.lproj");
  fs::copy_file(library, contents / "Linux64" / "QzLoc.so");
  std::vector<Resource> described = DescribingResources();
  described[0].id = 14990;
  described[2].id = 14990;
  described[3].id = 14990;
  described.push_back({"STR ", 1, "", {4, 'b', 'a', 's', 'e'}});
  // The library's own type of 32-bit numbers, which its swap procedure turns.
  described.push_back({"QzSw", 2, "", {0, 0, 0, 9}});
  WriteResourceFile(contents / "Linux64" / "QzLoc.rsr", described);
  WriteResourceFile(contents / "Resources" / "en.lproj" / "Localized.rsrc",
                    {{"STR ", 1, "", {3, 'l', 'o', 'c'}}, {"QzSw", 1, "", {0, 0, 1, 2}}});
  std::ofstream(contents / "Resources" / "en.lproj" / "InfoPList.strings")
      << "/* texts */\n\"CFBundleName\" = \"Loc\";\n\"NSHumanReadableCopyright\" = \"\xC2\xA9 Localized\";\n";
  std::ofstream(contents / "Resources" / "smart constants.xml")
      << "<constants><command topic='6'><param position='1' theme='2'/></command></constants>";
  ::setenv("QZ_PLUGIN_FOLDERS", folder.c_str(), 1);
  ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB"));
  VQzPlugin* p = Plugin("Numbers");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fID, 14990);
  ASSERT_NE(p->fSmartConstants, nullptr);  // its constants for the method editor
  EXPECT_EQ(p->fSmartConstants->Count(), 1u);
  EXPECT_EQ(p->fCopyright.ToUTF8(), "\xC2\xA9 Localized");
  std::vector<nexa::uBYTE> text;
  ASSERT_TRUE(p->fResources->GetResource(nexa::MakeOsType('S', 'T', 'R', ' '), 1, text));
  EXPECT_EQ(std::string(text.begin() + 1, text.end()), "loc");
  EXPECT_EQ(p->fResourceFile,
            VLegacyResourceFile::FindOpenPath((contents / "Resources" / "en.lproj" / "Localized.rsrc").string()));
  // The library's swap procedure is registered on that file, the most recently opened: its type
  // reads in the machine's order there, as stored in the other file.
  const nexa::OsType kSwapped = nexa::MakeOsType('Q', 'z', 'S', 'w');
  ASSERT_NE(p->fSwapProc, nullptr);
  EXPECT_EQ(VLegacyResourceFile::FromRefNum(p->fResourceFile)->GetSwapProc(), p->fSwapProc);
  std::vector<nexa::uBYTE> number;
  ASSERT_TRUE(p->fResources->GetResource(kSwapped, 1, number));
  EXPECT_EQ(number, (std::vector<nexa::uBYTE>{2, 1, 0, 0}));
  ASSERT_TRUE(p->fResources->GetResource(kSwapped, 2, number));
  EXPECT_EQ(number, (std::vector<nexa::uBYTE>{0, 0, 0, 9}));
  ASSERT_TRUE(p->fResources->GetResource(nexa::MakeOsType('S', 'T', 'R', ' '), 1, text));
  EXPECT_EQ(std::string(text.begin() + 1, text.end()), "loc") << "the types it does not know stay";
  // The previous current file again after a call.
  const nexa::sWORD before = VLegacyResourceFile::CurResFile();
  int32_t value = 2, doubled = 0, result = 0;
  void* params[] = {&value, &doubled};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzRes Twice"), params, &result, true));
  EXPECT_EQ(doubled, 4);
  EXPECT_EQ(VLegacyResourceFile::CurResFile(), before);
}

// Strings files: the value after the key's "=", quoted key or not; a one-character value, a file
// over 16 KB and a file without the keys give none.
TEST(PluginStringsFile, TheCopyrightIsTheValueOfItsKey) {
  storex_test::TempDir dir;  // of its own: another run of the suite may be in this test too
  const fs::path file = dir.File("InfoPlist.strings");
  struct Case {
    std::string text, copyright;
  } cases[] = {
      {"\"NSHumanReadableCopyright\" = \"(c) Us\";", "(c) Us"},
      {"NSHumanReadableCopyright = \"Plain key\";", "Plain key"},
      {"\"CFBundleGetInfoString\" = \"Info\";", "Info"},
      {"\"NSHumanReadableCopyright\" = \"x\";", ""},
      {"\"CFBundleName\" = \"Name\";", ""},
      {"\"NSHumanReadableCopyright\" = \"Big\";" + std::string(16384, ' '), ""},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(ReadStringsFileCopyright(file), c.copyright) << c.text.substr(0, 40);
  }
}

// A bundle's help page is its first page by name in Contents/Resources, else in Contents/Linux64;
// the Help menu lists them for the host's plug-ins in load order, titled by their file names.
TEST(PluginHelp, ABundlesHelpPageIsItsFirstPageOfResourcesElseOfItsLibraryFolder) {
  storex_test::TempDir dir;
  const fs::path root(dir.File(""));
  const auto touch = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "help";
  };
  const fs::path both = root / "Both.bundle", library = root / "Library.bundle", none = root / "None.bundle";
  touch(both / "Contents/Resources/b Guide.html");
  touch(both / "Contents/Resources/a Guide.chm");
  touch(both / "Contents/Resources/Notes.txt");
  touch(both / "Contents/Linux64/Another.html");
  touch(library / "Contents/Linux64/Manual.htm");
  touch(library / "Contents/Resources/Old.hlp");
  touch(none / "Contents/Resources/readme.txt");
  touch(root / "Loose.so");
  EXPECT_EQ(FindPluginHelpFile(both), both / "Contents/Resources/a Guide.chm");
  EXPECT_EQ(FindPluginHelpFile(library), library / "Contents/Linux64/Manual.htm");
  EXPECT_EQ(FindPluginHelpFile(none), fs::path());
  EXPECT_EQ(FindPluginHelpFile(root / "Loose.so"), fs::path());

  nexa::VRefPtr<VQzPluginList> previous(GetHostPluginList());
  auto list = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  for (const fs::path& path : {none, library, root / "Loose.so", both}) {
    auto plugin = std::make_unique<VQzPlugin>();
    plugin->fPath = path;
    list->Append(std::move(plugin));
  }
  SetHostPluginList(list.Get());
  std::string listed;
  for (const PluginHelpFile& help : ListPluginHelpFiles())
    listed += help.title.ToUTF8() + "=" + help.path.filename().string() + ";";
  SetHostPluginList(previous.Get());
  EXPECT_EQ(listed, "Manual=Manual.htm;a Guide=a Guide.chm;");
}

TEST_F(PluginLoading, APluginKnownByItsIdHasItsCommandNamesTranslated) {
  const fs::path folder = fFolder / "localized";
  fs::create_directories(folder);
  fs::copy(TestPlugins() / "main" / "QzTest.bundle", folder / "QzTest.bundle", fs::copy_options::recursive);
  const fs::path texts = folder / "QzTest.bundle" / "Contents" / "Resources" / "en.lproj";
  fs::create_directories(texts);
  std::ofstream(texts / "QzTest.xlf")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
         "<file original=\"QzTest\" source-language=\"en\" target-language=\"en\" datatype=\"plaintext\"><body>\n"
         "<trans-unit id=\"t1\" resname=\"QzTest Twice\"><source>QzTest Twice</source>"
         "<target>QzTest Doubled</target></trans-unit>\n"
         "<trans-unit id=\"t2\" resname=\"QzTest Version\"><source>QzTest Version</source>"
         "<target>QzTest Host version</target></trans-unit>\n"
         "<trans-unit id=\"t3\" resname=\"QzTest\"><source>QzTest</source>"
         "<target>Test commands</target></trans-unit>\n"
         "</body></file></xliff>\n";
  ::setenv("QZ_PLUGIN_FOLDERS", folder.c_str(), 1);
  ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB"));
  ASSERT_NE(Plugin("QzTest"), nullptr);
  EXPECT_NE(Plugin("QzTest")->fLocalization.Get(), nullptr);
  EXPECT_EQ(Command("QzTest Twice"), 0);
  ASSERT_GT(Command("QzTest Doubled"), 0);
  EXPECT_GT(Command("QzTest Host version"), 0);  // ":L" kept after a name without parameters
  EXPECT_GT(Command("QzTest Process"), 0);       // no translation: unchanged
  EXPECT_EQ(Plugin("QzTest")->GetThemeName(1).ToUTF8(), "Test commands");
  int32_t value = 4, doubled = 0, result = 0;
  void* params[] = {&value, &doubled};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzTest Doubled"), params, &result, true));
  EXPECT_EQ(doubled, 8);
  EXPECT_EQ(VQzPluginHost::Get().GetCommandResultType(Command("QzTest Host version")), 2);
}

TEST_F(PluginLoading, ResourceDescriptionsThatDoNotHoldTogetherAreRefused) {
  const fs::path library = TestPlugins() / "main" / "QzOther.bundle" / "Contents" / "Linux64" / "QzOther.so";
  struct Case {
    const char* why;
    std::vector<Resource> resources;
  } cases[] = {
      {"no command list", {{"QBNX", 15005, "QzBad", Big16({1, 0, 0, 0, 15099})}}},
      {"a bundle resource too short for its list id", {{"QBNX", 15005, "QzBad", Big16({1, 0, 0})},
                                                        {"STR#", 0, "", StringList({"QzBad Call"})}}},
      {"no name anywhere", {{"QBNX", 15005, "", Big16({1, 0, 0, 0, 15010})},
                            {"STR#", 15010, "", StringList({"QzBad Call"})}}},
  };
  for (const Case& c : cases) {
    const fs::path folder = fFolder / "bad";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(library, folder / "QzBad.so");
    WriteResourceFile(folder / "QzBad.rsr", c.resources);
    ::setenv("QZ_PLUGIN_FOLDERS", folder.c_str(), 1);
    ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB")) << c.why;
    EXPECT_EQ(fList->CountPlugins(), 0) << c.why;
    UnloadPlugins();
  }
  // A length that runs past the end spoils the command list: no plug-in.
  const fs::path folder = fFolder / "short";
  fs::create_directories(folder);
  fs::copy_file(library, folder / "QzShort.so");
  std::vector<nexa::uBYTE> list = StringList({"QzShort One", "QzShort Two"});
  list[1] = 200;
  list.push_back(40);  // a length that runs past the end
  WriteResourceFile(folder / "QzShort.rsr", {{"QBNX", 15006, "QzShort", Big16({1, 0, 0, 0, 15006})},
                                             {"STR#", 15006, "", list}});
  ::setenv("QZ_PLUGIN_FOLDERS", folder.c_str(), 1);
  ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB"));
  EXPECT_EQ(fList->CountPlugins(), 0);  // a spoilt list is no list
}

TEST_F(PluginHost, TheSameIdInTwoFoldersStopsTheLoad) {
  EXPECT_FALSE(Load({"main", "duplicate"}));
  EXPECT_NE(Plugin("QzTest"), nullptr);
  EXPECT_EQ(Plugin("QzTestAgain"), nullptr);
  bool reported = false;
  for (const QzDialogRequest& r : fResponder.GetRequests())
    for (const auto& t : r.texts) reported = reported || t.second.ToUTF8().find("QzTestAgain") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(PluginHost, PluginsBesideADatabaseAreOnlyDescribedUnlessAllowed) {
  const fs::path db = fFolder / "db";
  fs::create_directories(db);
  fs::copy(TestPlugins() / "main", db / "Plugins", fs::copy_options::recursive);
  ::setenv("QZ_PLUGIN_FOLDERS", "", 1);
  fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*fList, db / "Base.QZB"));
  VQzPlugin* p = Plugin("QzTest");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fStatus, 6);
  EXPECT_FALSE(p->fLoaded);
  EXPECT_GT(Command("QzTest Twice"), 0);  // the language knows its commands
  BroadcastToPlugins(-1, 0, 0);
  EXPECT_EQ(Log().find("QzTest"), std::string::npos);  // its code never ran
  UnloadPlugins();

  ::setenv("QZ_RUN_DATABASE_PLUGINS", "1", 1);
  fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*fList, db / "Base.QZB"));
  ASSERT_NE(Plugin("QzTest"), nullptr);
  EXPECT_EQ(Plugin("QzTest")->fStatus, 0);
  UnloadPlugins();

  // A library others may write is refused even then.
  ::chmod((db / "Plugins" / "QzTest.bundle" / "Contents" / "Linux64" / "QzTest.so").c_str(), 0757);
  fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*fList, db / "Base.QZB"));
  EXPECT_EQ(Plugin("QzTest")->fStatus, 1);
  ::chmod((db / "Plugins" / "QzTest.bundle" / "Contents" / "Linux64").c_str(), 0777);
  std::string why;
  EXPECT_FALSE(IsTrustedPluginFile(db / "Plugins" / "QzTest.bundle" / "Contents" / "Linux64" / "QzTest.so",
                                   db / "Plugins", &why));
  ::unsetenv("QZ_RUN_DATABASE_PLUGINS");
}

TEST_F(PluginHost, BundleLayoutNamesTheLibraryAndTheResourceFiles) {
  const fs::path bundle = fFolder / "Foo.bundle";
  fs::create_directories(bundle / "Contents" / "Linux64");
  fs::create_directories(bundle / "Contents" / "Resources");
  for (const char* f : {"Contents/Linux64/Foo.so", "Contents/Linux64/Foo.rsr", "Contents/Resources/Foo.rsrc"})
    std::ofstream(bundle / f) << "x";
  fs::path primary, secondary;
  FindPluginResourceFiles(bundle, primary, secondary);
  EXPECT_EQ(primary, bundle / "Contents/Linux64/Foo.rsr");
  EXPECT_EQ(secondary, bundle / "Contents/Resources/Foo.rsrc");
  EXPECT_EQ(GetPluginLibraryPath(bundle), bundle / "Contents/Linux64/Foo.so");
  fs::remove(bundle / "Contents/Linux64/Foo.rsr");
  FindPluginResourceFiles(bundle, primary, secondary);
  EXPECT_EQ(primary, bundle / "Contents/Resources/Foo.rsrc");
  EXPECT_TRUE(secondary.empty());
  const fs::path loose = fFolder / "Bar.so";
  std::ofstream(loose) << "x";
  FindPluginResourceFiles(loose, primary, secondary);
  EXPECT_EQ(primary, loose);
}

TEST(PluginManifest, TheDesignModeKeySaysHowAreasDrawInTheFormEditor) {
  struct Case {
    const char* value;
    sLONG mode;
  } cases[] = {{"\"port\"", 1}, {"\"offscreen\"", 2}, {"\"Port\"", 0}, {"\"yes\"", 0}, {"true", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    std::string text = "{\"name\":\"P\",\"id\":15000,\"commands\":[{\"syntax\":\"%P Area\"}]";
    if (c.value) text += std::string(",\"design mode\":") + c.value;
    text += "}";
    VQzPluginManifest m;
    m.ParseText(VString(text.c_str()));
    ASSERT_TRUE(m.IsValid()) << text;
    EXPECT_EQ(m.GetDesignMode(), c.mode) << text;
  }
}

// One plug-in may serve areas of both kinds: a command's own "area events" overrides the plug-in's.
TEST(PluginManifest, ACommandMaySayHowItsAreaEventsComeItself) {
  VQzPluginManifest m;
  m.ParseText(VString("{\"name\":\"P\",\"id\":15000,\"area events\":\"block\",\"commands\":["
                      "{\"syntax\":\"%P Block\"},{\"syntax\":\"%P Form\",\"area events\":\"parameters\"},"
                      "{\"syntax\":\"%P Other\",\"area events\":\"other\"}]}"));
  ASSERT_TRUE(m.IsValid());
  EXPECT_TRUE(m.SpeaksAreaEventBlock(1));
  EXPECT_FALSE(m.SpeaksAreaEventBlock(2));
  EXPECT_TRUE(m.SpeaksAreaEventBlock(3)) << "an unknown kind: the plug-in's";
  EXPECT_TRUE(m.SpeaksAreaEventBlock(4)) << "no such command: the plug-in's";
  m.ParseText(VString("{\"name\":\"P\",\"id\":15000,\"commands\":[{\"syntax\":\"%P A\",\"area events\":\"block\"},"
                      "{\"syntax\":\"%P B\"}]}"));
  EXPECT_TRUE(m.SpeaksAreaEventBlock(1));
  EXPECT_FALSE(m.SpeaksAreaEventBlock(2));
}

TEST(PluginManifest, ThemesAreNumberedInOrderOfFirstUse) {
  VQzPluginManifest m;
  m.ParseText(VString(
      "{\"name\":\"P\",\"id\":15123.7,\"commands\":[{\"syntax\":\"a\",\"theme\":\"A\"},{\"syntax\":\"b\",\"theme\":\"B\"},"
      "{\"syntax\":\"c\",\"theme\":\"A\"},{\"theme\":\"C\"},{\"syntax\":\"d\"}],\"compiler variables\":[\"<>v\",\"\",3,\"w\"]}"));
  ASSERT_TRUE(m.IsValid());
  EXPECT_EQ(m.GetID(), 15123);
  EXPECT_EQ(m.CountThemes(), 2);
  VString syntax;
  sLONG theme = 0;
  std::vector<sLONG> themes;
  for (sLONG n = 1; m.GetCommand(n, syntax, theme); ++n) themes.push_back(theme);
  EXPECT_EQ(themes, (std::vector<sLONG>{1, 2, 1, 0}));
  VString name;
  bool inter = false;
  ASSERT_EQ(m.CountCompilerVariables(), 2);
  ASSERT_TRUE(m.GetCompilerVariable(1, name, inter));
  EXPECT_EQ(name.ToUTF8(), "v");
  EXPECT_TRUE(inter);
  const char* invalid[] = {"{\"name\":\"P\",\"id\":0,\"commands\":[{\"syntax\":\"a\"}]}",
                           "{\"name\":\"\",\"id\":3,\"commands\":[{\"syntax\":\"a\"}]}",
                           "{\"name\":\"P\",\"id\":3,\"commands\":[{\"theme\":\"a\"}]}", "[1]", "{not json"};
  for (const char* text : invalid) {
    m.ParseText(VString(text));
    EXPECT_FALSE(m.IsValid()) << text;
  }
}


// A library is trusted only when no folder on its way to the root of the file system lets
// another user change it: writable by others (and not sticky), or owned by another user.
TEST_F(PluginLoading, EveryFolderAboveAPluginIsCheckedForItsOwnerAndWhoMayWriteIt) {
  const fs::path library = fs::path("QzTest.bundle") / "Contents" / "Linux64" / "QzTest.so";
  auto place = [&](const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy(TestPlugins() / "main" / "QzTest.bundle", folder / "QzTest.bundle", fs::copy_options::recursive);
    return folder;
  };
  const fs::path open = fFolder / "open", sticky = fFolder / "sticky", theirs = fFolder / "theirs";
  const fs::path inOpen = place(open / "plugins"), inSticky = place(sticky / "plugins"), inTheirs = place(theirs / "plugins");
  fs::permissions(open, fs::perms(0777));
  fs::permissions(sticky, fs::perms(0777) | fs::perms::sticky_bit);
  const bool chowned = ::chown(theirs.c_str(), 65534, 65534) == 0;  // "nobody": needs the test to run as root
  const struct {
    fs::path root;
    std::string reason;  // empty: trusted
  } cases[] = {
      {inOpen, "lies in a folder writable by others (" + fs::canonical(open).string() + ")"},
      {inSticky, ""},
      {inTheirs, chowned ? "lies in a folder of another user (" + fs::canonical(theirs).string() + ")" : ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root.string());
    std::string why;
    EXPECT_EQ(IsTrustedPluginFile(c.root / library, c.root, &why), c.reason.empty());
    EXPECT_EQ(why, c.reason);
  }
  fs::permissions(open, fs::perms(0755));
  if (chowned) ::chown(theirs.c_str(), ::geteuid(), ::getegid());
}

// A relative entry of QZ_PLUGIN_FOLDERS is left out, and said.
TEST_F(PluginLoading, ARelativePluginFolderIsSaidAndLeftOut) {
  ::setenv("QZ_PLUGIN_FOLDERS", ("plugins/of/here:" + (TestPlugins() / "main").string()).c_str(), 1);
  testing::internal::CaptureStderr();
  const std::vector<PluginFolder> folders = GetPluginFolders(fs::path());
  const std::string said = testing::internal::GetCapturedStderr();
  ::unsetenv("QZ_PLUGIN_FOLDERS");
  EXPECT_NE(said.find("QZ_PLUGIN_FOLDERS: \"plugins/of/here\" is not an absolute path"), std::string::npos) << said;
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.back().path, TestPlugins() / "main");
}
