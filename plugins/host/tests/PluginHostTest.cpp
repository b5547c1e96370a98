#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugins/host/tests/PluginHostFixture.h"
#include "app/base/VQzLocalizationManager.h"
#include "plugins/host/PluginBundles.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "plugins/host/VQzPluginArea.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::VString;


TEST(PluginInterface, BlocksKeepTheirFieldOrderWithPointerSizedHandles) {
  struct Field {
    const char* name;
    size_t offset, expected;
  } fields[] = {
      {"init.hostCallback", offsetof(QzInitBlock, hostCallback), 16},
      {"init.apiVersion", offsetof(QzInitBlock, apiVersion), 24},
      {"init.entryPoint", offsetof(QzInitBlock, entryPoint), 32},
      {"init.index", offsetof(QzInitBlock, index), 40},
      {"block.name", offsetof(QzHostCallBlock, name), 10},
      {"block.handle", offsetof(QzHostCallBlock, handle), 272},
      {"block.error", offsetof(QzHostCallBlock, error), 280},
      {"block.long1", offsetof(QzHostCallBlock, long1), 284},
      {"block.real", offsetof(QzHostCallBlock, real), 300},
      {"block.string", offsetof(QzHostCallBlock, string), 322},
      {"block.textHandle", offsetof(QzHostCallBlock, textHandle), 408},
      {"block.nativeReal", offsetof(QzHostCallBlock, nativeReal), 417},
      {"block.variableArea", offsetof(QzHostCallBlock, variableArea), 420},
      {"uni.string", offsetof(QzHostCallBlockUni, string), 512},
      {"uni.text", offsetof(QzHostCallBlockUni, text), 1024},
      {"uni.objects", offsetof(QzHostCallBlockUni, objects), 1064},
      {"uni.legacy", offsetof(QzHostCallBlockUni, legacy), 1096},
  };
  for (const Field& f : fields) EXPECT_EQ(f.offset, f.expected) << f.name;
  EXPECT_EQ(sizeof(QzInitBlock), 48u);
  EXPECT_EQ(sizeof(QzHostCallBlock), 1432u);
  EXPECT_EQ(sizeof(QzHostCallBlockUni), 2528u);
  EXPECT_EQ(sizeof(QzHostCallBlock::handle), sizeof(void*));
}

TEST_F(PluginHost, SyntaxGivesNameFlagsParameterAndResultCodes) {
  VQzPluginHost& host = VQzPluginHost::Get();
  host.Clear();
  VQzPlugin plugin;
  plugin.fIndex = 1;
  std::string many = "Many(";
  for (int i = 0; i < 26; ++i) many += "&L;";
  many += ")";
  struct Case {
    std::string syntax;
    const char* name;
    std::vector<uint8_t> codes;
    uint8_t result, p, m;
    size_t alerts;
  } cases[] = {
      {"_Menu", "_Menu", {}, 0, 1, 1, 0},
      {"%Area(&L)", "%Area", {2}, 0, 0, 0, 0},
      {"C(&R;&R):R", "C", {18, 18}, 13, 0, 0, 0},
      {"Mixed(&q;&T;&Y;&8;&U;&b):I", "Mixed", {5, 15, 14, 21, 20}, 1, 0, 0, 1},  // Q is no type
      {"Bad(&L):Y", "Bad", {2}, 0, 0, 0, 1},  // an array is no result
      {many, "Many", std::vector<uint8_t>(25, 2), 0, 0, 0, 1},
      {"A name that is much longer than thirty bytes(&L)", "A name that is much longer tha", {}, 0, 0, 0, 0},
      {"A name without a parameter list that is long", "A name without a parameter lis", {}, 0, 0, 0, 0},
  };
  cases[6].name = "A name that is much longer th";  // 29 bytes before a late "("
  cases[6].codes = {2};
  sLONG index = 0;
  for (const Case& c : cases) {
    const size_t before = fResponder.GetRequests().size();
    host.RegisterPluginCommand(VString(c.syntax.c_str()), plugin, 7, sLONG(++index));
    ASSERT_EQ(host.CountCommands(), index) << c.syntax;
    const PluginCommandEntry* e = host.GetEntry(index);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->name + 1), e->name[0]), c.name);
    EXPECT_EQ(std::vector<uint8_t>(e->parameterTypes.begin(), e->parameterTypes.begin() + e->parameterCount), c.codes)
        << c.syntax;
    EXPECT_EQ(e->resultType, c.result) << c.syntax;
    EXPECT_EQ(e->flagP, c.p) << c.syntax;
    EXPECT_EQ(e->flagM, c.m) << c.syntax;
    EXPECT_EQ(fResponder.GetRequests().size() - before, c.alerts) << c.syntax;
  }
  // The caller sees reals as doubles and booleans as integers.
  EXPECT_EQ(host.GetCommandParamType(3, 1), 14);
  EXPECT_EQ(host.GetCommandParamType(3, 2), 14);
  EXPECT_EQ(host.GetCommandResultType(3), 13);
  EXPECT_EQ(host.GetCommandParamType(4, 5), 1);
  host.RegisterPluginCommand(VString(""), plugin, 7, 99);
  EXPECT_EQ(host.CountCommands(), index);
  host.Clear();
}

TEST_F(PluginHost, LookupsByNameAndByCodedReference) {
  ASSERT_TRUE(Load({"main"}));
  const sLONG twice = Command("QzTest Twice");
  ASSERT_GT(twice, 0);
  EXPECT_EQ(Command("qztest twice"), twice);
  EXPECT_EQ(Command("QzTest Nothing"), 0);
  sLONG plugin = 0, number = 0;
  VString name;
  ASSERT_TRUE(VQzPluginHost::Get().GetCommand(twice, name, plugin, number));
  EXPECT_EQ(plugin, 12001);
  EXPECT_EQ(number, 6);
  const uint8_t coded[] = {5, 2, uint8_t(12001 & 0xFF), uint8_t(12001 >> 8), 6, 0};
  EXPECT_EQ(VQzPluginHost::Get().FindPluginCommandByMacName(coded), twice);
  const uint8_t absent[] = {5, 2, uint8_t(12999 & 0xFF), uint8_t(12999 >> 8), 1, 0};
  EXPECT_EQ(VQzPluginHost::Get().FindPluginCommandByMacName(absent), 0);
  const uint8_t tooFar[] = {5, 2, uint8_t(12001 & 0xFF), uint8_t(12001 >> 8), 60, 0};
  EXPECT_EQ(VQzPluginHost::Get().FindPluginCommandByMacName(tooFar), 0);
  // While a load runs nothing is found.
  fList->SetLoadingFinished(false);
  EXPECT_EQ(Command("QzTest Twice"), 0);
  fList->SetLoadingFinished(true);
}

TEST_F(PluginHost, UnusedCommandNumbersKeepTheirPlaces) {
  ASSERT_TRUE(Load({"gap"}));
  const sLONG version = Command("QzGap Version");
  ASSERT_GT(version, 0);
  sLONG plugin = 0, number = 0;
  VString name;
  ASSERT_TRUE(VQzPluginHost::Get().GetCommand(version, name, plugin, number));
  EXPECT_EQ(number, 4);
  const uint8_t coded[] = {5, 2, uint8_t(15800 & 0xFF), uint8_t(15800 >> 8), 4, 0};
  EXPECT_EQ(VQzPluginHost::Get().FindPluginCommandByMacName(coded), version);
  const uint8_t unused[] = {5, 2, uint8_t(15800 & 0xFF), uint8_t(15800 >> 8), 1, 0};
  EXPECT_EQ(VQzPluginHost::Get().FindPluginCommandByMacName(unused), 0);
  // The call reaches the plug-in's command 4.
  int32_t answer = 0, result = 0;
  void* params[] = {&answer};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, version, params, &result, true));
  EXPECT_EQ(answer, kPluginHostVersion);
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

TEST_F(PluginHost, ALibraryWithoutEntryIsListedWithStatus1AndItsCommandsAreNotCallable) {
  ASSERT_TRUE(Load({"noentry"}));
  VQzPlugin* p = Plugin("NoEntry");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fStatus, 1);
  EXPECT_FALSE(p->fLoaded);
  VString text, expected;
  p->GetPluginErrorText(text);
  GetLocalizedStringByKeyString(VString("ERR_PLUG_1"), expected);
  EXPECT_EQ(text.ToUTF8(), expected.ToUTF8());
  EXPECT_FALSE(text.IsEmpty());
  int32_t result = -1;
  const size_t before = fResponder.GetRequests().size();
  EXPECT_FALSE(CallPluginCommandByIndex(nullptr, Command("NoEntry Call"), nullptr, &result, true));
  EXPECT_EQ(fResponder.GetRequests().size(), before);  // quiet
  EXPECT_FALSE(CallPluginCommandByIndex(nullptr, Command("NoEntry Call"), nullptr, &result, false));
  EXPECT_EQ(Log().find("NoEntry"), std::string::npos);
}

TEST_F(PluginHost, CapabilitiesFollowTheVersionWord) {
  ASSERT_TRUE(Load({"versions"}));
  struct Case {
    const char* name;
    uint8_t flags;
  } cases[] = {
      {"V0x500", 0},
      {"V0x650", VQzPlugin::kCapA | VQzPlugin::kCapB},
      {"V0x1170", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC},
      {"V0x11170", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD},
      {"L0x1400", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD},  // no E through QuazPack
      {"X0x1400", VQzPlugin::kCapA | VQzPlugin::kCapB | VQzPlugin::kCapC | VQzPlugin::kCapD | VQzPlugin::kCapE},
  };
  for (const Case& c : cases) {
    VQzPlugin* p = Plugin(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->fCapabilities, c.flags) << c.name;
    EXPECT_EQ(p->fExtended, c.name[0] != 'L') << c.name;
  }
  // Process notices only reach plug-ins of 0x650 and later.
  BroadcastToPlugins(-3, 0, 7);
  BroadcastToPlugins(-4, 0, 7);
  const std::string log = Log();
  EXPECT_EQ(log.find("V0x500 -3"), std::string::npos);
  EXPECT_EQ(log.find("V0x500 -4"), std::string::npos);
  EXPECT_NE(log.find("V0x650 -3"), std::string::npos);
  EXPECT_NE(log.find("V0x650 process 7"), std::string::npos);
  EXPECT_NE(log.find("V0x650 -4"), std::string::npos);
}

TEST_F(PluginHost, InitialisationAndEndRunInOrderAndReleaseTheData) {
  ASSERT_TRUE(Load({"main"}));
  VQzPlugin* test = Plugin("QzTest");
  VQzPlugin* other = Plugin("QzOther");
  ASSERT_TRUE(test && other);
  EXPECT_EQ(other->fIndex, 1);  // folders are read by name
  EXPECT_EQ(test->fIndex, 2);
  EXPECT_NE(test->fData, nullptr);
  EXPECT_NE(Log().find("QzTest index " + std::to_string(test->fIndex) + " size 48"), std::string::npos);
  BroadcastToPlugins(-2, 0, 0);
  EXPECT_EQ(test->fData, nullptr);
  EXPECT_EQ(other->fData, nullptr);
  const std::string log = Log();
  const size_t first = log.find(std::string(fList->GetPlugin(1)->fName.ToUTF8()) + " -2");
  const size_t second = log.find(std::string(fList->GetPlugin(2)->fName.ToUTF8()) + " -2");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_GT(first, second);  // the last plug-in first
  // Without plug-ins enabled a broadcast to all calls nobody.
  SetPluginsEnabled(false);
  EXPECT_EQ(BroadcastToPlugins(-3, 0, 1), 0);
}

TEST_F(PluginHost, TheBoundaryLetsNothingThrough) {
  ASSERT_TRUE(Load({"main"}));
  int32_t result = 0;
  EXPECT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzTest Throw"), nullptr, &result, true));
  EXPECT_EQ(result, -1);
  // Refused selectors: an address-taking one and an unknown one, each -1.
  int32_t refused = 0;
  void* params[] = {&refused};
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzTest Refused"), params, &result, true));
  EXPECT_EQ(refused, -1 * 1000 + -1);
  ASSERT_TRUE(CallPluginCommandByIndex(nullptr, Command("QzOther Refused"), params, &result, true));
  EXPECT_EQ(refused, -1 * 1000 + -1);
  // After the calls (the throwing one included) the host's state is the one before.
  EXPECT_EQ(GetCurrentPluginValue(), 0);
  EXPECT_EQ(VQzPluginContext::GetCurrent(), nullptr);
}

TEST(PluginCallbacks, SelectorsAreNormalisedAndUnknownOnesRefused) {
  struct Case {
    int16_t selector;
    int16_t error;
  } cases[] = {{0, -1}, {718, -1}, {1000, -1}, {-32768, -1}, {620, -1}, {258, -1}, {-300, -1}, {690, -1}};
  for (const Case& c : cases) {
    QzHostCallBlock block{};
    block.long1 = 77;
    PluginHostCallback(c.selector, &block);
    EXPECT_EQ(block.error, c.error) << c.selector;
    EXPECT_EQ(block.long1, 77) << c.selector;
  }
  // 91 in both forms: the current process number.
  for (int16_t s : {int16_t(91), int16_t(-91)}) {
    QzHostCallBlock block{};
    block.long1 = 77;
    PluginHostCallback(s, &block);
    EXPECT_EQ(block.error, 0);
    EXPECT_NE(block.long1, 77);
  }
  // The engine entries answer the error.
  QzHostCallBlock block{};
  EXPECT_EQ(EngineCallbackEntry(999, &block), -1);
  auto* uni = new QzHostCallBlockUni{};
  EXPECT_EQ(EngineEntryPoint(999, uni), -1);
  // Formulas need a language context.
  EXPECT_EQ(PluginEntryPoint(-30, uni), 0);
  EXPECT_EQ(uni->legacy.error, -1);
  delete uni;
}

TEST(PluginCallbacks, BlocksConvertBetweenMacAndUnicodeStrings) {
  QzHostCallBlock legacy{};
  legacy.name[0] = 3;
  std::memcpy(legacy.name + 1, "abc", 3);
  legacy.string[0] = 2;
  std::memcpy(legacy.string + 1, "xy", 2);
  legacy.long2 = 42;
  auto* uni = new QzHostCallBlockUni{};
  ToUnicodeBlock(&legacy, uni, 0);
  EXPECT_EQ(uni->name[0], 0);
  EXPECT_EQ(uni->legacy.long2, 42);
  ToUnicodeBlock(&legacy, uni, 3);
  EXPECT_EQ(uni->name[0], u'a');
  EXPECT_EQ(uni->name[3], 0);
  EXPECT_EQ(uni->string[1], u'y');
  uni->name[0] = u'z';
  QzHostCallBlock back{};
  FromUnicodeBlock(&back, uni, 1);
  EXPECT_EQ(back.name[0], 3);
  EXPECT_EQ(back.name[1], 'z');
  EXPECT_EQ(back.string[0], 0);  // not asked for
  delete uni;
}

TEST_F(PluginHost, PluginsBesideADatabaseAreOnlyDescribedUnlessAllowed) {
  const fs::path db = fFolder / "db";
  fs::create_directories(db);
  fs::copy(kPlugins / "main", db / "Plugins", fs::copy_options::recursive);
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

TEST_F(PluginHost, AnAreaOfTheChartPluginThroughItsEvents) {
  ::setenv("QZ_PLUGIN_FOLDERS", fs::absolute(fs::path(QZ_BINARY_DIR) / "chartplugin").c_str(), 1);
  fList = nexa::VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  SetPluginsEnabled(true);
  ASSERT_TRUE(LoadAllPlugins(*fList, fFolder / "db" / "Base.QZB"));
  BroadcastToPlugins(-1, 0, 0);
  VQzPlugin* chart = Plugin("QzChart");
  ASSERT_NE(chart, nullptr);
  VQzPluginArea area(chart->fIndex, VString("vChart"), {10, 10, 310, 410});
  ASSERT_TRUE(area.Create());
  EXPECT_NE(area.Reference(), 0);
  EXPECT_EQ(area.MinimumSize(), (std::pair<int32_t, int32_t>{300, 150}));
  EXPECT_TRUE(area.ContentPicture().empty());
  // The language reaches the area by its number: a rectangle made by the plug-in's command 59.
  int32_t reference = area.Reference(), id = 0;
  double left = 10, top = 10, right = 60, bottom = 40;
  int16_t style = 0;
  void* params[] = {&reference, &left, &top, &right, &bottom, &style, &id};
  int32_t result = 0;
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 59, params, &result, true));
  EXPECT_EQ(id, 1);
  const std::vector<uint8_t> png = area.ContentPicture();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
  // A click on the rectangle selects it: the command's count of selected objects says so.
  area.Click(10 + 20, 10 + 30);
  int32_t selection = 0, count = 0;
  void* countParams[] = {&reference, &selection, &count};
  ASSERT_TRUE(CallPlugin(nullptr, chart->fIndex, 88, countParams, &result, true));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(area.Close());
  EXPECT_FALSE(area.IsOpen());
  EXPECT_EQ(area.Send(QZ_AREA_CAPABILITIES).message, 0);  // a closed area is not called
}
