#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "platform/fenestra/VMenuBar.h"
#include "platform/vuzorere/LegacyMenus.h"
#include "plugins/host/IPluginCommandTable.h"
#include "ui/DesignCommands.h"
#include "ui/DesignMenus.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;
namespace vz = vuzorere;
namespace fs = std::filesystem;

namespace {

class FakeEnvironment final : public IDesignMenuEnvironment {
 public:
  bool IsDatabaseOpen() const override { return open; }
  void GetActiveTables(std::vector<std::pair<sLONG, VString>>& out) const override { out = tables; }
  bool IsMenuMethodRunning() const override { return menuMethod; }
  bool IsRemoteClient() const override { return remote; }
  bool IsSqlServerStarted() const override { return sqlStarted; }
  bool HasUserSettings() const override { return userSettings; }
  bool HasChartPluginCallback() const override { return false; }
  sLONG FindPluginCommandByName(const VString& name) const override { return name.ToUTF8() == "_Security Center..." ? 7 : 0; }
  VQzFavoritesManager* GetFavoritesManager() override { return nullptr; }
  sLONG CountApplicationMenuBars() const override { return bars; }
  bool HasApplicationMenuBarNumber(sLONG n) const override { return n == 1 || n == 3; }
  sLONG GetProcessMainBarNumber() const override { return asked; }

  bool open = true, menuMethod = false, remote = false, sqlStarted = false, userSettings = false;
  std::vector<std::pair<sLONG, VString>> tables{{3, VString("Customers")}, {5, VString("Invoices")}};
  sLONG bars = 2, asked = 0;
};

uLONG Code(const char* text) {
  uLONG code = 0;
  for (int i = 0; i < 4 && text[0]; ++i) code = code << 8 | nexa::uBYTE(text[i]);
  return code;
}

std::string ResourcesFolder() { return (fs::path(QZ_SOURCE_DIR) / "app" / "Resources").string(); }

std::vector<sWORD> BarIds(VQzMenuBar* bar) {
  std::vector<sWORD> ids;
  for (sLONG n = 1; n <= vz::CountBarMenus(bar->GetMenuList()); ++n) ids.push_back(vz::GetMenuID(bar->GetMenuAt(n)));
  return ids;
}

std::vector<sWORD> SubmenuIds(VQzMenuBar* bar) {
  std::vector<sWORD> ids;
  for (sLONG n = vz::CountBarMenus(bar->GetMenuList()) + 1; n <= bar->CountMenus(); ++n)
    ids.push_back(vz::GetMenuID(bar->GetMenuAt(n)));
  return ids;
}

std::string Text(MenuCommand command) {
  sLONG item = 0;
  vz::MenuHandle menu = GetMenuForCommand(command, item);
  return menu ? GetLegacyMenuItemText(menu, item).ToUTF8() : "<none>";
}

class DesignMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    config = fs::temp_directory_path() / ("qz-design-menus-" + std::to_string(::getpid()));
    fs::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SetDesignMenuResourcesFolder(ResourcesFolder());
    SetDesignMenuEnvironment(&env);
    installedBefore = vz::GetInstalledMenuList();
    BuildDesignMenuBars();
  }
  void TearDown() override {
    ClearDesignMenus();
    SetDesignMenuEnvironment(nullptr);
    SetProgramResourceProbe(nullptr);
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
  }
  FakeEnvironment env;
  fs::path config;
  vz::Handle installedBefore = nullptr;
};

TEST_F(DesignMenus, TheBuiltInBarsHoldTheirMenusInOrder) {
  const std::vector<sWORD> common = {1, 1400, 1500, 1502, 1600, 1800, 1801};
  auto with = [&](std::initializer_list<sWORD> tail) {
    std::vector<sWORD> ids = common;
    ids.insert(ids.end(), tail);
    return ids;
  };
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(1)), with({1601}));
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(2)), with({1601}));
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(3)), with({289, 288, 1601}));
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(4)), with({300, 1601}));
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(5)), (std::vector<sWORD>{1, 331, 332, 281, 282}));
  EXPECT_EQ(BarIds(GetBuiltInMenuBar(6)), (std::vector<sWORD>{1, 333, 332, 281, 282}));
  EXPECT_GT(vz::CountMenuItems(GetBuiltInMenuBar(5)->GetMenuById(281)), 0) << "every font";
  EXPECT_EQ(GetBuiltInMenuBar(0), nullptr);
  EXPECT_EQ(GetBuiltInMenuBar(7), nullptr);
  EXPECT_EQ(GetBuiltInMenuBar(19), nullptr);
  // Each bar also holds the submenus of its menus, out of the bar.
  std::vector<sWORD> sub = SubmenuIds(GetBuiltInMenuBar(1));
  std::sort(sub.begin(), sub.end());
  EXPECT_EQ(sub, (std::vector<sWORD>{141, 142, 143, 151, 161, 162, 173, 174, 181, 182}));
  sub = SubmenuIds(GetBuiltInMenuBar(4));
  for (sWORD id : {184, 186, 189, 190}) EXPECT_NE(std::find(sub.begin(), sub.end(), id), sub.end()) << id;
  // The construction leaves nothing installed behind it.
  EXPECT_EQ(vz::GetInstalledMenuList(), installedBefore);
}

TEST_F(DesignMenus, SubmenusHangOnTheirItemsAndStartUpTrimsExportAndTools) {
  VQzMenuBar* bar = GetBuiltInMenuBar(1);
  vz::MenuHandle file = bar->GetMenuById(1400);
  const std::pair<sLONG, sWORD> attached[] = {{1, 141}, {2, 142}, {3, 143}, {16, 173}, {17, 174}};
  for (auto [item, id] : attached) {
    EXPECT_EQ(vz::GetItemCmd(file, item), vz::kHierMenuCmd) << item;
    EXPECT_EQ(vz::GetItemMark(file, item), id) << item;
  }
  EXPECT_EQ(vz::GetItemCmd(bar->GetMenuById(1800), 13), vz::kHierMenuCmd);
  EXPECT_EQ(vz::GetItemMark(bar->GetMenuById(1800), 2), 182);
  EXPECT_EQ(vz::CountMenuItems(bar->GetMenuById(174)), 4) << "no 'EXPS' 234: no pseudo-resources export";
  EXPECT_EQ(vz::CountMenuItems(bar->GetMenuById(1801)), 2);

  SetProgramResourceProbe([](nexa::OsType type, sLONG id) { return type == QzCode("EXPS") && id == 234; });
  BuildDesignMenuBars();
  EXPECT_EQ(vz::CountMenuItems(GetBuiltInMenuBar(1)->GetMenuById(174)), 5);
  // The application menu says what the program is.
  EXPECT_EQ(GetLegacyMenuItemText(GetBuiltInMenuBar(1)->GetMenuById(1), 1).ToUTF8(), "About QzDeskrun...");
}

// The form bar's Style menu: the item numbers the form editor's commands and checks use.
TEST_F(DesignMenus, TheStyleMenuOfTheFormBarHoldsStylesJustificationsAndSizesAtTheirItems) {
  vz::MenuHandle style = GetBuiltInMenuBar(3)->GetMenuById(107);
  ASSERT_NE(style, nullptr);
  ASSERT_EQ(vz::CountMenuItems(style), 20);
  const std::pair<sLONG, const char*> items[] = {
      {1, "Plain"},   {2, "Bold"},    {4, "Underline"}, {5, "Strikethrough"}, {6, "Shadow"}, {8, "Default"},
      {9, "Left"},    {10, "Center"}, {11, "Right"},    {13, "9"},            {16, "14"},    {19, "36"},
      {20, "Other Size..."}};
  for (const auto& [item, text] : items) EXPECT_EQ(GetLegacyMenuItemText(style, item).ToUTF8(), text) << item;
  for (sLONG item = 1; item <= 20; ++item)
    EXPECT_EQ(vz::IsSeparatorItem(style, item), item == 7 || item == 12) << item;
}

// The form bar's Object menu: its commands at the item numbers the form editor takes them by.
TEST_F(DesignMenus, TheObjectMenuOfTheFormBarHoldsItsCommandsAtTheirItems) {
  vz::MenuHandle object = GetBuiltInMenuBar(3)->GetMenuById(288);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(vz::CountMenuItems(object), 28);
  const std::pair<sLONG, const char*> items[] = {
      {1, "Move to Front"},       {4, "Down One Level"},          {6, "Group"},
      {12, "Alignment"},          {14, "Duplicate on Matrix..."}, {16, "Increment Variable Names"},
      {18, "Show Format"},        {20, "Show Name"},              {22, "Object Method"},
      {23, "Clear Object Method"}, {25, "Insert OLE Object"},     {27, "Clear Custom Templates"},
      {28, "Style"}};
  for (const auto& [item, text] : items) EXPECT_EQ(GetLegacyMenuItemText(object, item).ToUTF8(), text) << item;
  for (sLONG item : {5, 8, 11, 13, 17, 21, 24}) EXPECT_TRUE(vz::IsSeparatorItem(object, item)) << item;
}

// The plug-in menu keeps its two fixed items; the plug-ins' items follow, taken as plain text,
// and go when the plug-ins go.
TEST_F(DesignMenus, ThePluginMenuTakesThePluginsItemsAfterItsOwn) {
  vz::MenuHandle tools = GetBuiltInMenuBar(1)->GetMenuById(1801);
  const std::string fixed[] = {vz::GetMenuItemText(tools, 1), vz::GetMenuItemText(tools, 2)};
  SetPluginMenuItems({VString("(-"), VString("Plain menu"), VString("Odd (one);/K")});
  ASSERT_EQ(vz::CountMenuItems(tools), 5);
  EXPECT_EQ(vz::GetMenuItemText(tools, 1), fixed[0]);
  EXPECT_EQ(vz::GetMenuItemText(tools, 2), fixed[1]);
  EXPECT_EQ(vz::GetMenuItemText(tools, 3), "-");
  EXPECT_EQ(GetLegacyMenuItemText(tools, 4).ToUTF8(), "Plain menu");
  EXPECT_EQ(GetLegacyMenuItemText(tools, 5).ToUTF8(), "Odd (one);/K");
  SetPluginMenuItems({VString("(-"), VString("Other")});  // a new load replaces them
  EXPECT_EQ(vz::CountMenuItems(tools), 4);
  SetPluginMenuItems({});
  EXPECT_EQ(vz::CountMenuItems(tools), 2);
  EXPECT_EQ(vz::GetMenuItemText(tools, 2), fixed[1]);
}

TEST_F(DesignMenus, CommandsFindTheirMenuAndItem) {
  struct Case {
    MenuCommand command;
    const char* text;
  } cases[] = {
      {MakeMenuCommand(1400, 22), "Quit"},
      {MakeMenuCommand(1500, 18), "Preferences..."},
      {MakeMenuCommand(151, 8), "Replace..."},
      {MakeMenuCommand(1601, 4), "Bring All to Front"},
      {MakeMenuCommand(1704, 6), "Paste"},
      {MakeMenuCommand(164, 2), "User Settings..."},
      {MakeMenuCommand(300, 30), "Method Properties..."},
      {MakeMenuCommand(189, 2), "Line Numbers"},
      {MakeMenuCommand(1400, 0), "<none>"},
      {MakeMenuCommand(1400, 23), "<none>"},
      {MakeMenuCommand(1400, -1), "<none>"},
      {MakeMenuCommand(333, 1), "<none>"},  // not a menu the lookup knows
      {22, "<none>"},                       // below 65536
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.command), c.text) << std::hex << c.command;
  sLONG item = 99;
  EXPECT_EQ(GetMenuForCommand(MakeMenuCommand(9999, 1), item), nullptr);
  EXPECT_EQ(item, 0);
}

TEST_F(DesignMenus, CommandsGiveTheirActions) {
  RebuildTableListMenu();
  struct Case {
    MenuCommand command;
    const char* code;  // "" for none
    sLONG parameter, flag;
  } cases[] = {
      {MakeMenuCommand(1400, 22), "QUIT", -2, 0},
      {MakeMenuCommand(1600, 4), "OPOL", 1, 0},
      {MakeMenuCommand(164, 2), "DBST", 1, 0},
      {MakeMenuCommand(1500, 5), "COPY", 0, 0},
      {MakeMenuCommand(1800, 3), "STCH", 0, 0},
      {MakeMenuCommand(1800, 18), "OpTl", 0, 0},  // New Table Window: on the current table
      {MakeMenuCommand(1501, 2), "USMD", 0, 0},
      {MakeMenuCommand(1601, 9), "WSEL", 9, 0},  // a window of the list
      {MakeMenuCommand(1601, 4), "WBAF", 0, 0},
      {MakeMenuCommand(182, 2), "oFRM", 5, 1},   // the second active table
      {MakeMenuCommand(182, 3), "", 0, 0},
      {MakeMenuCommand(46, 4), "mEXM", 4, 0},
      {MakeMenuCommand(1801, 3), "", 0, 0},      // trimmed at start-up
      {MakeMenuCommand(1400, 4), "", 0, 0},      // a line
      {MakeMenuCommand(105, 1), "", 0, 0},       // named, no action
      {MakeMenuCommand(143, 1), "ClRt", 0, 0},   // the last item of Open Recent clears it
  };
  for (const Case& c : cases) {
    sLONG parameter = 77, flag = 77;
    const uLONG code = GetActionForMenuCommand(c.command, parameter, flag);
    EXPECT_EQ(code, Code(c.code)) << std::hex << c.command;
    EXPECT_EQ(parameter, c.parameter) << std::hex << c.command;
    EXPECT_EQ(flag, c.flag) << std::hex << c.command;
  }
  // A Tools item past the second is a plug-in's: "_" and its text name the menu command, which
  // runs itself (it opens no table window).
  vz::MenuHandle tools = GetBuiltInMenuBar(1)->GetMenuById(1801);
  AppendLegacyMenuItems(tools, VString("Security Center...;Unknown"));
  sLONG parameter = 0, flag = 0;
  EXPECT_EQ(GetActionForMenuCommand(MakeMenuCommand(1801, 3), parameter, flag), kRunPluginMenuCommand);
  EXPECT_EQ(parameter, 7);
  EXPECT_EQ(GetActionForMenuCommand(MakeMenuCommand(1801, 4), parameter, flag), 0u);
  EXPECT_FALSE(PostMenuCommand(MakeMenuCommand(1400, 4)));
}

TEST_F(DesignMenus, StandardActionNumbersReachTheirCommands) {
  EXPECT_EQ(GetActionCodeForNumber(27), QzCode("QUIT"));
  EXPECT_EQ(GetActionCodeForNumber(34), QzCode("DUPL"));
  EXPECT_EQ(GetActionCodeForNumber(24), 0u);
  EXPECT_EQ(GetActionCodeForNumber(41), 0u);
  EXPECT_EQ(GetCommandForActionNumber(27), MakeMenuCommand(1400, 22));
  EXPECT_EQ(GetCommandForActionNumber(32), MakeMenuCommand(1500, 18));
  EXPECT_EQ(GetCommandForActionNumber(25), 0);
  EXPECT_EQ(CountDesignCommandNames(), 203);

  ActionStates states;
  states.fill(kActionStateUnknown);
  states[27] = 0;
  states[19] = 1;
  SetMenuItemEnabled(MakeMenuCommand(1500, 5), false);
  ApplyActionStates(states);
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(1400, 22)));
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1500, 5)));
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1500, 4))) << "unknown states are left alone";
  EXPECT_FALSE(SetMenuItemEnabled(MakeMenuCommand(1400, 22), true)) << "it was disabled";
  EXPECT_TRUE(SetMenuItemEnabled(MakeMenuCommand(1400, 22), true));
  EXPECT_FALSE(SetMenuItemEnabled(MakeMenuCommand(9999, 1), true)) << "no menu";
}

TEST_F(DesignMenus, ShortcutsComeFromTheUsersFileElseTheDefaultOne) {
  sLONG item = 0;
  vz::MenuHandle file = GetMenuForCommand(MakeMenuCommand(1400, 22), item);
  EXPECT_EQ(vz::GetItemCmd(file, 22), 'Q') << "the default file";
  vz::MenuHandle edit = GetMenuForCommand(MakeMenuCommand(1500, 1), item);
  EXPECT_EQ(vz::GetItemCmd(edit, 2), 'Z');
  EXPECT_EQ(vz::GetMenuItemModifiers(edit, 2) & vz::kMenuShiftBit, vz::kMenuShiftBit);
  EXPECT_EQ(vz::GetItemCmd(edit, 18), 28) << "[F12]";

  fs::create_directories(config / "Qz");
  std::ofstream(config / "Qz" / "Qz Shortcuts v14.xml")
      << "<shortcut_list><shortcut name=\"Quit\" letter=\"K\" alt=\"true\"/>"
         "<shortcut name=\"Undo\" letter=\"\"/><shortcut name=\"NoSuchCommand\" letter=\"J\"/>"
         "<shortcut name=\"Copy\" letter=\"up arrow\" command=\"false\"/></shortcut_list>";
  EXPECT_TRUE(LoadMenuShortcuts(true));
  EXPECT_EQ(vz::GetItemCmd(file, 22), 'K');
  EXPECT_EQ(vz::GetMenuItemModifiers(file, 22), vz::kMenuOptionBit) << "one letter: a command key";
  EXPECT_EQ(vz::GetItemCmd(edit, 1), 0) << "cleared first, an empty letter sets none";
  EXPECT_EQ(vz::GetItemCmd(edit, 5), 1);
  EXPECT_EQ(vz::GetMenuItemModifiers(edit, 5) & vz::kMenuNoCommandBit, vz::kMenuNoCommandBit);

  // A file that does not parse leaves the shortcuts as they are.
  std::ofstream(config / "Qz" / "Qz Shortcuts v14.xml") << "<not-a-list/>";
  SetDesignMenuResourcesFolder(config.string());
  EXPECT_FALSE(LoadMenuShortcuts(true));
  EXPECT_EQ(vz::GetItemCmd(file, 22), 'K');
}

TEST_F(DesignMenus, TheTablesListAndTheCurrentTableItemFollowTheDatabase) {
  RebuildTableListMenu();
  vz::MenuHandle tables = GetBuiltInMenuBar(1)->GetMenuById(182);
  ASSERT_EQ(vz::CountMenuItems(tables), 2);
  EXPECT_EQ(GetLegacyMenuItemText(tables, 2).ToUTF8(), "Invoices");
  UpdateCurrentTableItem(5);
  EXPECT_EQ(Text(MakeMenuCommand(1800, 1)), "Show Current Table (Invoices)");
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1800, 1)));
  UpdateCurrentTableItem(4);
  EXPECT_EQ(Text(MakeMenuCommand(1800, 1)), "Show Current Table (No Table)");
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(1800, 1)));

  env.menuMethod = true;
  RebuildTableListMenu();
  EXPECT_FALSE(vz::IsMenuItemEnabled(tables, 1));
  UpdateCurrentTableItem(3);
  EXPECT_EQ(Text(MakeMenuCommand(1800, 1)), "Show Current Table (Customers)");
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(1800, 1))) << "a menu method runs";

  env.open = false;
  RebuildTableListMenu();
  ASSERT_EQ(vz::CountMenuItems(tables), 1);
  EXPECT_EQ(GetLegacyMenuItemText(tables, 1).ToUTF8(), "No Table");
  EXPECT_FALSE(vz::IsMenuItemEnabled(tables, 1));
  sLONG parameter = 0, flag = 0;
  EXPECT_EQ(GetActionForMenuCommand(MakeMenuCommand(182, 1), parameter, flag), 0u);
}

TEST_F(DesignMenus, TheTablesListFollowsTablesMadeWhileItShows) {
  RebuildTableListMenu();
  vz::MenuHandle tables = GetBuiltInMenuBar(1)->GetMenuById(182);
  ASSERT_EQ(vz::CountMenuItems(tables), 2);
  EXPECT_FALSE(RefreshTableListMenu()) << "nothing changed";

  env.tables.emplace_back(7, VString("Arrivals"));
  EXPECT_TRUE(RefreshTableListMenu());
  ASSERT_EQ(vz::CountMenuItems(tables), 3);
  EXPECT_EQ(GetLegacyMenuItemText(tables, 3).ToUTF8(), "Arrivals");
  EXPECT_FALSE(RefreshTableListMenu());

  env.tables.back().second = VString("Departures");
  EXPECT_TRUE(RefreshTableListMenu());
  EXPECT_EQ(GetLegacyMenuItemText(tables, 3).ToUTF8(), "Departures");

  env.menuMethod = true;
  EXPECT_TRUE(RefreshTableListMenu());
  EXPECT_FALSE(vz::IsMenuItemEnabled(tables, 3));
  env.menuMethod = false;
  env.open = false;
  EXPECT_TRUE(RefreshTableListMenu());
  ASSERT_EQ(vz::CountMenuItems(tables), 1);
  EXPECT_EQ(GetLegacyMenuItemText(tables, 1).ToUTF8(), "No Table");
}

TEST_F(DesignMenus, SpecialItemsFollowTheServerSettingsAndFrontWindow) {
  UpdateSqlServerItem();
  EXPECT_EQ(Text(MakeMenuCommand(1502, 8)), "Start SQL Server");
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1502, 8)));
  env.sqlStarted = true;
  UpdateSqlServerItem();
  EXPECT_EQ(Text(MakeMenuCommand(1502, 8)), "Stop SQL Server");
  env.open = false;
  env.sqlStarted = false;
  UpdateSqlServerItem();
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(1502, 8)));
  env.remote = true;
  UpdateSqlServerItem();
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1502, 8))) << "a client of a server";

  sLONG item = 0;
  vz::MenuHandle design = GetMenuForCommand(MakeMenuCommand(1600, 12), item);
  env.open = true;
  env.userSettings = true;
  UpdateDatabaseSettingsItem();
  EXPECT_EQ(vz::GetItemCmd(design, 12), vz::kHierMenuCmd);
  EXPECT_EQ(vz::GetItemMark(design, 12), 164);
  env.userSettings = false;
  UpdateDatabaseSettingsItem();
  EXPECT_EQ(vz::GetItemCmd(design, 12), 0);

  DisableFindMenu();
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(151, 6)));
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(151, 11)));

  MarkFrontWindowCommands(QzCode("FORM"));
  EXPECT_TRUE(IsCommandEnabled(MakeMenuCommand(1400, 20)));
  MarkFrontWindowCommands(QzCode("RtEx"));
  EXPECT_FALSE(IsCommandEnabled(MakeMenuCommand(1400, 20)));
  sLONG runItem = 0;
  vz::MenuHandle run = GetMenuForCommand(MakeMenuCommand(1502, 4), runItem);
  EXPECT_NE(vz::GetItemMark(run, 4), 0);

  EXPECT_TRUE(HasApplicationMenuBar()) << "bar 1 when the process asks none";
  env.asked = 2;
  EXPECT_FALSE(HasApplicationMenuBar());
  env.asked = 3;
  EXPECT_TRUE(HasApplicationMenuBar());
  env.bars = 0;
  EXPECT_FALSE(HasApplicationMenuBar());
}

TEST_F(DesignMenus, AModalPhaseOnTheDesignBarKeepsTheEditingItemsAndGivesBackOnlyWhatItTook) {
  VQzMenuBar* bar = GetBuiltInMenuBar(2);
  ASSERT_TRUE(IsDesignMenuBar(bar));
  EXPECT_FALSE(IsDesignMenuBar(GetBuiltInMenuBar(5)));
  EXPECT_FALSE(IsDesignMenuBar(nullptr));
  vz::MenuHandle app = bar->GetMenuById(1), edit = bar->GetMenuById(1500), records = bar->GetMenuById(1800),
                 tools = bar->GetMenuById(1801);
  vz::DisableMenuItem(tools, 0);  // disabled before the phase
  vz::DisableMenuItem(edit, 16);
  std::vector<std::pair<sLONG, sLONG>> taken;
  DisableLegacyBar(bar, taken);
  EXPECT_FALSE(vz::IsMenuItemEnabled(records, 0));
  EXPECT_FALSE(vz::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(vz::IsMenuItemEnabled(app, 0)) << "menu 1: only its item 1";
  for (sLONG i : {1, 2, 4, 5, 6, 7, 8}) EXPECT_TRUE(vz::IsMenuItemEnabled(edit, i)) << i;
  for (sLONG i : {9, 14, 18}) EXPECT_FALSE(vz::IsMenuItemEnabled(edit, i)) << i;
  RestoreLegacyBar(bar, taken);
  EXPECT_TRUE(vz::IsMenuItemEnabled(records, 0));
  EXPECT_TRUE(vz::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(vz::IsMenuItemEnabled(edit, 18));
  EXPECT_FALSE(vz::IsMenuItemEnabled(edit, 16)) << "disabled before the phase";
  EXPECT_FALSE(vz::IsMenuItemEnabled(tools, 0)) << "disabled before the phase";
}

TEST_F(DesignMenus, OpenRecentWithNothingToListShowsOneDisabledItem) {
  RebuildRecentDatabasesMenu();
  vz::MenuHandle recent = GetBuiltInMenuBar(1)->GetMenuById(143);
  ASSERT_EQ(vz::CountMenuItems(recent), 1);
  EXPECT_FALSE(vz::IsMenuItemEnabled(recent, 1));
  fs::path file;
  EXPECT_FALSE(GetRecentDatabaseForItem(1, file));
  EXPECT_TRUE(file.empty());
}

}  // namespace

// A built-in bar shown in a window: its menus but the application menu, the submenus attached,
// each item naming its menu command; the items the showing window does not carry are disabled.
TEST_F(DesignMenus, ABuiltInBarShownInAWindowNamesEachItemsCommandAndDisablesWhatIsNotCarried) {
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(600));
  const MenuCommand wizard = MakeMenuCommand(1600, 6), compiler = MakeMenuCommand(1600, 8);
  FillShownMenuBar(*shown, *GetBuiltInMenuBar(1), "w:", [&](MenuCommand c) { return c == wizard; });
  ASSERT_EQ(shown->CountMenus(), 7);
  EXPECT_EQ(shown->GetMenu(0)->GetTitle().ToUTF8(), "File");
  const sLONG index = shown->FindMenuByTitle(VString("Design"));
  ASSERT_GE(index, 0);
  nexa::VMenu* design = shown->GetMenu(index);
  struct {
    const char* title;
    MenuCommand command;
    bool enabled;
  } cases[] = {{"Web Services Wizard...", wizard, true}, {"Compiler", compiler, false}};
  for (const auto& c : cases) {
    const nexa::VMenuItem* item = design->GetItem(design->FindItemByTitle(VString(c.title)));
    ASSERT_NE(item, nullptr) << c.title;
    EXPECT_EQ(ShownMenuItemCommand(*item, "w:"), c.command) << c.title;
    EXPECT_EQ(item->IsEnabled(), c.enabled) << c.title;
    EXPECT_EQ(ShownMenuItemCommand(*item, "other:"), 0) << "another window's prefix";
  }
  // The Explorer submenu hangs from the first item, its items carried or not as the rest.
  const nexa::VMenuItem* explorer = design->GetItem(0);
  ASSERT_NE(explorer->GetSubMenu(), nullptr);
  const nexa::VMenuItem* home = explorer->GetSubMenu()->GetItem(0);
  EXPECT_EQ(ShownMenuItemCommand(*home, "w:"), MakeMenuCommand(161, 1));
  EXPECT_FALSE(home->IsEnabled());
  // Without a filter the bar's own states hold.
  FillShownMenuBar(*shown, *GetBuiltInMenuBar(1), "w:");
  design = shown->GetMenu(shown->FindMenuByTitle(VString("Design")));
  EXPECT_TRUE(design->GetItem(design->FindItemByTitle(VString("Compiler")))->IsEnabled());
}

// The form bar's menus that the form and object menus open: each item opens its submenu, which
// the bar holds, so that a window showing the bar reaches every menu of the form editor.
TEST_F(DesignMenus, TheFormBarsSubmenusHangFromTheirItems) {
  VQzMenuBar* bar = GetBuiltInMenuBar(3);
  ASSERT_NE(bar, nullptr);
  const struct {
    sWORD menu;
    sLONG item;
    sWORD submenu;
  } cases[] = {{289, 10, 105}, {289, 14, 106}, {288, 12, 109}, {288, 26, 110}, {288, 28, 107}};
  for (const auto& c : cases) {
    vz::MenuHandle menu = bar->GetMenuById(c.menu);
    ASSERT_NE(menu, nullptr) << c.menu;
    EXPECT_EQ(vz::GetItemSubmenuID(menu, c.item), c.submenu) << c.menu << "/" << c.item;
    EXPECT_NE(bar->GetMenuById(c.submenu), nullptr) << c.submenu;
  }
  // No other item of the two opens one.
  for (sWORD id : {sWORD(288), sWORD(289)}) {
    vz::MenuHandle menu = bar->GetMenuById(id);
    for (sLONG item = 1; item <= vz::CountMenuItems(menu); ++item) {
      const bool host = std::any_of(std::begin(cases), std::end(cases),
                                    [&](const auto& c) { return c.menu == id && c.item == item; });
      if (!host) {
        EXPECT_EQ(vz::GetItemSubmenuID(menu, item), 0) << id << "/" << item;
      }
    }
  }
  // Shown in a window, Object > Alignment lists the alignment items by their commands.
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(600));
  FillShownMenuBar(*shown, *bar, "w:");
  const sLONG object = shown->FindMenuByTitle(VString("Object"));
  ASSERT_GE(object, 0);
  const nexa::VMenu* alignment = shown->GetMenu(object)->GetItem(11)->GetSubMenu();
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(ShownMenuItemCommand(*alignment->GetItem(0), "w:"), MakeMenuCommand(109, 1));
}

namespace {
class ShownItems : public nexa::IMenuDelegate {
 public:
  void DoMenuItemChosen(nexa::VMenuItem*) override {}
};
}  // namespace

// A shown menu filled again follows the bar as it is now: the states, texts and number of its
// items, in a submenu as in a menu of the bar; its items keep the delegate.
TEST_F(DesignMenus, AShownMenuFilledAgainFollowsTheBarsMenuAsItIsNow) {
  VQzMenuBar* bar = GetBuiltInMenuBar(3);
  ShownItems delegate;
  auto shown = nexa::VRefPtr<nexa::VMenuBar>::Adopt(new nexa::VMenuBar(600));
  FillShownMenuBar(*shown, *bar, "w:", nullptr, &delegate);
  nexa::VMenu* edit = shown->GetMenu(shown->FindMenuByTitle(VString("Edit")));
  nexa::VMenu* form = shown->GetMenu(shown->FindMenuByTitle(VString("Form")));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(form, nullptr);
  nexa::VMenu* pages = form->GetItem(13)->GetSubMenu();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(edit->GetItem(0)->GetDelegate(), &delegate);
  EXPECT_EQ(form->GetItem(9)->GetDelegate(), nullptr) << "an item that opens a submenu";
  // The bar changes: Undo named and disabled, Copy checked, the pages menu one item longer.
  SetCommandText(MakeMenuCommand(1500, 1), VString("Undo Move"));
  SetMenuItemEnabled(MakeMenuCommand(1500, 1), false);
  SetCommandChecked(MakeMenuCommand(1500, 5), true);
  vz::MenuHandle legacyPages = bar->GetMenuById(106);
  const sLONG count = vz::CountMenuItems(legacyPages);
  vz::AppendMenu(legacyPages, "Page 2");
  EXPECT_EQ(edit->GetItem(0)->GetTitle().ToUTF8(), "Undo") << "a snapshot until filled again";
  ASSERT_TRUE(RefreshShownMenu(*shown, *edit, *bar, "w:", nullptr, &delegate));
  EXPECT_EQ(edit->GetItem(0)->GetTitle().ToUTF8(), "Undo Move");
  EXPECT_FALSE(edit->GetItem(0)->IsEnabled());
  EXPECT_TRUE(edit->GetItem(4)->IsChecked());
  EXPECT_EQ(edit->GetItem(0)->GetDelegate(), &delegate);
  EXPECT_EQ(pages->CountItems(), count);
  ASSERT_TRUE(RefreshShownMenu(*shown, *pages, *bar, "w:", [](MenuCommand) { return false; }, &delegate));
  ASSERT_EQ(pages->CountItems(), count + 1);
  EXPECT_EQ(ShownMenuItemCommand(*pages->GetItem(count), "w:"), MakeMenuCommand(106, count + 1));
  EXPECT_FALSE(pages->GetItem(0)->IsEnabled()) << "not carried";
  // A menu of no bar shown there is left alone.
  auto other = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu(VString("Edit")));
  EXPECT_FALSE(RefreshShownMenu(*shown, *other, *bar, "w:"));
  vz::DeleteMenuItem(legacyPages, count + 1);
}
