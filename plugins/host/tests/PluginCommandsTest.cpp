// The global command table: what a syntax registers (name, flags, parameter and result codes,
// the alerts of malformed parts) and how commands are found again by name or coded reference.
#include <gtest/gtest.h>

#include "plugins/host/tests/PluginHostFixture.h"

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


TEST_F(PluginHost, MenuCommandsAndCommandsWithoutThemeAreListedAfterTheLoad) {
  // Two bundles of one library: one without themes, one with; and one that cannot run.
  const fs::path library = TestPlugins() / "main" / "QzOther.bundle" / "Contents" / "Linux64" / "QzOther.so";
  const fs::path folder = fFolder / "menus";
  struct Bundle {
    const char* name;
    int id;
    bool runs;
    const char* commands;
  } bundles[] = {
      {"QzPlain", 15601, true,
       R"j({"syntax": "_Plain menu"}, {"syntax": "_Plain with(&L)"}, {"syntax": "%Plain area"}, {"syntax": "Plain call:L"})j"},
      {"QzThemed", 15602, true, R"j({"syntax": "_Themed menu", "theme": "T"}, {"syntax": "Themed call"})j"},
      {"QzStopped", 15603, false, R"j({"syntax": "_Stopped menu"})j"},
  };
  for (const Bundle& b : bundles) {
    const fs::path contents = folder / (std::string(b.name) + ".bundle") / "Contents";
    fs::create_directories(contents / "Linux64");
    if (b.runs) fs::copy_file(library, contents / "Linux64" / (std::string(b.name) + ".so"));
    std::ofstream(contents / "manifest.json")
        << "{\"name\": \"" << b.name << "\", \"id\": " << b.id << ", \"commands\": [" << b.commands << "]}";
  }
  ::setenv("QZ_PLUGIN_FOLDERS", folder.c_str(), 1);
  std::vector<std::vector<std::string>> told;  // what the plug-in menu was given
  VQzPluginHost::Get().SetPluginMenuListener([&](const std::vector<VString>& given) {
    told.emplace_back();
    for (const VString& item : given) told.back().push_back(item.ToUTF8());
  });
  ASSERT_TRUE(LoadFrom(fFolder / "db" / "Base.QZB"));
  ASSERT_EQ(fList->CountPlugins(), 3);
  const VQzPluginHost& host = VQzPluginHost::Get();
  // Menu and area commands are not listed; a plug-in with themes keeps its commands in them.
  EXPECT_EQ(host.GetCommandsWithoutTheme(),
            (std::vector<nexa::sWORD>{nexa::sWORD(Command("_Plain with")), nexa::sWORD(Command("Plain call"))}));
  std::vector<std::string> items;
  for (const VString& item : host.GetPluginMenuItems()) items.push_back(item.ToUTF8());
  EXPECT_EQ(items, (std::vector<std::string>{"(-", "Plain menu", "Themed menu"}));  // not the stopped one's
  // Choosing an item runs its menu command: "_" and the item's text name it. Only menu commands
  // run so; the application command that carries the number says so by its code.
  const sLONG menu = host.FindPluginCommandByName(VString("_Plain menu"));
  ASSERT_GT(menu, 0);
  EXPECT_EQ(host.FindPluginCommandByName(VString("Plain menu_")), 0);
  const size_t before = Log().size();
  EXPECT_TRUE(RunPluginApplicationCommand(kRunPluginMenuCommand, menu));
  const sLONG number = host.GetEntry(menu)->commandNumber;
  EXPECT_NE(Log().find(std::to_string(number) + "\n", before), std::string::npos) << Log().substr(before);
  EXPECT_FALSE(RunPluginMenuCommand(Command("Plain call")));
  EXPECT_FALSE(RunPluginMenuCommand(Command("_Plain with")));  // it takes a parameter
  EXPECT_FALSE(RunPluginApplicationCommand(kRunPluginMenuCommand + 1, menu));
  // The menu was given them once, and nothing once the plug-ins are gone.
  UnloadPlugins();
  VQzPluginHost::Get().SetPluginMenuListener(nullptr);
  EXPECT_EQ(told, (std::vector<std::vector<std::string>>{items, {}}));
}
