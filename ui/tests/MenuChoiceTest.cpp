#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/fundus/VObject.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/FormMenuBars.h"
#include "ui/ExecuteMenuItem.h"
#include "ui/VHelpList.h"
#include "ui/VMenuBarState.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;
namespace fs = std::filesystem;

namespace {

// A bar of `count` menus titled PREFIX1..., each holding the items "a" and "b".
VRefPtr<VTreeMenu> Bar(int count, const char* prefix, std::vector<VTreeMenu*>& menus) {
  auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  for (int i = 1; i <= count; ++i) {
    auto item = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString((prefix + std::to_string(i)).c_str()), 0, true));
    auto sub = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
    VRefPtr<VTreeMenuItem>::Adopt(sub->NewMenuItemWithText(VString("a"), 0, true));
    VRefPtr<VTreeMenuItem>::Adopt(sub->NewMenuItemWithText(VString("b"), 0, true));
    item->SetSubMenu(sub.Get());
    menus.push_back(sub.Get());
  }
  return bar;
}

// Choices are numbered from the bars the process shows (copies of those installed): the main
// bar's menus by position, the second bar's from 2049.
TEST(MenuChoice, AChoiceIsNumberedByItsMenusPlaceInTheShownBars) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  manager->SetCurrentProcessProvider([] { return 3; });
  std::vector<VTreeMenu*> installed;
  VRefPtr<VTreeMenu> main = Bar(2, "M", installed), second = Bar(3, "S", installed);
  ASSERT_TRUE(manager->SetMenuBar(main->GetReference(), 1, -1));
  ASSERT_TRUE(manager->SetWindowMenuBar(second->GetReference(), 2, -1));
  VProcessMenuBars* bars = manager->GetProcessMenuBars(3);
  ASSERT_TRUE(bars && bars->mainShown.GetMenu() && bars->secondShown.GetMenu());
  auto shownItem = [](VTreeMenu* bar, sLONG menu, sLONG item) {
    return bar->GetMenuItemAt(menu)->GetSubMenu()->GetMenuItemAt(item)->GetReference();
  };
  struct Case {
    bool second;
    sLONG menu, item, command;
  } cases[] = {{false, 1, 1, (1 << 16) | 1}, {false, 2, 2, (2 << 16) | 2}, {true, 3, 2, (2051 << 16) | 2},
               {true, 1, 1, (2049 << 16) | 1}};
  for (const Case& c : cases) {
    VTreeMenu* bar = c.second ? bars->secondShown.GetMenu() : bars->mainShown.GetMenu();
    EXPECT_EQ(FindMenuCommand(3, shownItem(bar, c.menu, c.item)), c.command) << c.menu << "/" << c.item;
  }
  // The installed bar's own items are not what is shown; an unknown process has no bars.
  EXPECT_EQ(FindMenuCommand(3, installed[0]->GetMenuItemAt(1)->GetReference()), 0);
  EXPECT_EQ(FindMenuCommand(4, shownItem(bars->mainShown.GetMenu(), 1, 1)), 0);

  // A change to the installed bar shows once the shown bars are refreshed.
  installed[0]->GetMenuItemAt(2)->SetEnabled(false);
  EXPECT_TRUE(bars->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(2)->IsEnabled()) << "not before";
  EXPECT_TRUE(manager->RefreshShownBars(-1));
  EXPECT_FALSE(bars->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(2)->IsEnabled());
  EXPECT_FALSE(manager->RefreshShownBars(-1)) << "nothing changed since";
  manager->ForgetProcess(3);
  manager->SetCurrentProcessProvider(nullptr);
}

// The shown copy follows the bar installed in the slot, not only its stamp: deep copies of two
// different bars both carry stamp 0, and the one put in the slot after the other still shows.
TEST(MenuChoice, ARefreshShowsAnotherBarOfTheSameStampPutInTheSlot) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  std::vector<VTreeMenu*> unused;
  VRefPtr<VTreeMenu> two = Bar(2, "M", unused), three = Bar(3, "S", unused);
  auto first = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewCopy(*two, false, true));
  auto other = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewCopy(*three, false, true));
  ASSERT_EQ(first->GetMaxStamp(), other->GetMaxStamp());
  struct Case {
    bool second;  // the window's bar slot, else the main one
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.second ? manager->SetWindowMenuBar(first->GetReference(), 2, 7)
                         : manager->SetMenuBar(first->GetReference(), 1, 7));
    VProcessMenuBars* bars = manager->GetProcessMenuBars(7);
    VTaskTreeMenuBar& installed = c.second ? bars->second : bars->main;
    VTaskTreeMenuBar& shown = c.second ? bars->secondShown : bars->mainShown;
    ASSERT_EQ(shown.GetMenu()->GetItemCount(), 2);
    EXPECT_FALSE(manager->RefreshShownBars(7)) << c.second;
    installed.SetMenuRef(other->GetReference());
    EXPECT_TRUE(manager->RefreshShownBars(7)) << c.second;
    EXPECT_EQ(shown.GetMenu()->GetItemCount(), 3) << c.second;
    EXPECT_EQ(shown.GetMenu()->GetSourceReference().ToUTF8(), other->GetReference().ToUTF8()) << c.second;
    EXPECT_FALSE(manager->RefreshShownBars(7)) << c.second;
    // And back: the first bar again, its stamp unchanged meanwhile.
    installed.SetMenuRef(first->GetReference());
    EXPECT_TRUE(manager->RefreshShownBars(7)) << c.second;
    EXPECT_EQ(shown.GetMenu()->GetItemCount(), 2) << c.second;
    manager->ForgetProcess(7);
  }
}

TEST(MenuChoice, StandardActionsRunFromTheirLowByteOnlyWhenTheyNeedNoWindow) {
  struct Case {
    sLONG code;
    bool runs;
  } cases[] = {{24, true}, {0x0118, true}, {23, true}, {25, true}, {32, true}, {36, true}, {40, true},
               {28, false}, {33, false}, {41, false}, {0, false}, {0x011C, false}};
  for (const Case& c : cases) EXPECT_EQ(RunStandardActionCode(c.code), c.runs) << c.code;
}

TEST(MenuChoice, MenuProcessesAreNumberedFromOneAfterAReset) {
  ResetMenuProcessCounter();
  EXPECT_EQ(NextMenuProcessNumber(), 1);
  EXPECT_EQ(NextMenuProcessNumber(), 2);
  ResetMenuProcessCounter();
  EXPECT_EQ(NextMenuProcessNumber(), 1);
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(dir.File(""));
    // The opener notes each argument it gets on a line of its own.
    opener = folder / "opener";
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (folder / "args.part").string()
                          << "\"\nmv \"" << (folder / "args.part").string() << "\" \"" << (folder / "args").string() << "\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    SetHelpOpener(opener.string());
  }
  void TearDown() override { SetHelpOpener(""); }
  void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "help";
  }
  // What the opener was given; empty when it did not run within a few seconds.
  std::string Arguments() {
    const fs::path args = folder / "args";
    for (int i = 0; i < 1000 && !fs::exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(args);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  storex_test::TempDir dir;
  fs::path folder, opener;
};

TEST_F(Help, APageOpensWithTheHandlerAsOneArgumentWhateverItsName) {
  const fs::path page = folder / "my shop; rm -rf x $(id).html";
  Touch(page);
  ASSERT_TRUE(OpenHelpFile(VHelpItem::kHtml, page.string(), 0));
  EXPECT_EQ(Arguments(), page.string() + "\n");
  fs::remove(folder / "args");
  ASSERT_TRUE(OpenHelpFile(VHelpItem::kHtml, page.string(), 12));
  EXPECT_EQ(Arguments(), "file://" + page.string() + "#12\n");
}

TEST_F(Help, WinHelpFilesAndMissingFilesAnswerFalse) {
  Touch(folder / "old.hlp");
  EXPECT_FALSE(OpenHelpFile(VHelpItem::kWinHelp, (folder / "old.hlp").string(), 0));
  EXPECT_FALSE(OpenHelpFile(VHelpItem::kHtml, (folder / "none.html").string(), 0));
  EXPECT_FALSE(fs::exists(folder / "args"));
}

TEST_F(Help, TheHelpOfAStructureIsBesideItThenInItsResources) {
  const std::string structure = (folder / "Shop.QZB").string();
  std::vector<VHelpItem> list;
  EXPECT_FALSE(AddHelpForFile(structure, VHelpItem::kHelpFile, list, VString()));
  Touch(folder / "Resources" / "Shop.chm");
  ASSERT_TRUE(AddHelpForFile(structure, VHelpItem::kHelpFile, list, VString()));
  EXPECT_EQ(list.back().fileType, VHelpItem::kCompiledHtml);
  Touch(folder / "Shop.htm");
  Touch(folder / "Shop.html");
  ASSERT_TRUE(AddHelpForFile(structure, VHelpItem::kHelpFile, list, VString()));
  EXPECT_EQ(list.back().path, (folder / "Shop.html").string()) << "html first, then htm, then chm";
  EXPECT_EQ(list.back().fileType, VHelpItem::kHtml);
  ASSERT_TRUE(OpenDatabaseHelp(structure, 0));
  EXPECT_EQ(Arguments(), (folder / "Shop.html").string() + "\n");
}

TEST_F(Help, CommandPagesOpenFromTheLocalFolderOrOnline) {
  struct Case {
    const char* source;
    bool localPage;
    const char* url;
    std::string opened;
  } cases[] = {
      {"url", true, "", "https://doc.qzengine.net/commands/page120.html\n"},
      {"url", true, "https://docs.example/v2", "https://docs.example/v2/page120.html\n"},
      {"local", false, "https://docs.example/", "https://docs.example/page120.html\n"},
      {"local", true, "", "file://" + (folder / "doc" / "page120.html").string() + "\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder / "doc");
    fs::remove(folder / "args");
    if (c.localPage) Touch(folder / "doc" / "page120.html");
    DocumentationSettings settings;
    settings.localPath = (folder / "doc").string();
    settings.source = c.source;
    settings.url = c.url;
    SetDocumentationSettings(settings);
    ASSERT_TRUE(ShowCommandHelp(120)) << c.source;
    EXPECT_EQ(Arguments(), c.opened) << c.source;
  }
  SetDocumentationSettings(DocumentationSettings());
  EXPECT_EQ(OpenLocalDocumentation("page1.html"), -50) << "no local folder";
  SetDocumentationSettings(DocumentationSettings{(folder / "doc").string(), "local", ""});
  EXPECT_EQ(OpenLocalDocumentation("page1.html"), -43);
  SetDocumentationSettings(DocumentationSettings());
}

}  // namespace

namespace {

// A modal phase disables what was enabled, keeps the editing actions, and gives back only what it
// took: an item disabled before stays disabled after.
TEST(MenuBarState, AModalPhaseGivesBackOnlyWhatItDisabled) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  manager->SetCurrentProcessProvider([] { return 5; });
  auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  auto title = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("Edit"), 0, true));
  auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  title->SetSubMenu(menu.Get());
  VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Find"), 0, true));
  VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("(Replace"), 0, true));
  VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Copy"), 0, true))->SetStandardAction(19);
  VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Quit"), 0, true))->SetStandardAction(27);
  ASSERT_TRUE(manager->SetMenuBar(bar->GetReference(), 1, -1));
  VTreeMenu* installed = manager->GetProcessMenuBars(5)->main.GetMenu();
  VTreeMenu* edit = installed->GetMenuItemAt(1)->GetSubMenu();
  auto states = [&] {
    std::string s;
    for (sLONG i = 1; i <= edit->GetItemCount(); ++i) s += edit->GetMenuItemAt(i)->IsEnabled() ? '1' : '0';
    return s;
  };
  ASSERT_EQ(states(), "1011");
  {
    StMenuBarState outer(true);
    EXPECT_EQ(states(), "0010");
    {
      StMenuBarState inner(true);  // nested: nothing more to take
      EXPECT_EQ(states(), "0010");
    }
    EXPECT_EQ(states(), "0010");
    // What the user sees follows.
    VTreeMenu* shown = manager->GetProcessMenuBars(5)->mainShown.GetMenu();
    EXPECT_FALSE(shown->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(1)->IsEnabled());
  }
  EXPECT_EQ(states(), "1011");
  manager->ForgetProcess(5);
  manager->SetCurrentProcessProvider(nullptr);
}

}  // namespace

namespace {

// A menu with items given as "text:action", each a tree item of the menu.
VRefPtr<VTreeMenu> MenuOf(std::initializer_list<std::pair<const char*, sLONG>> items) {
  auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  for (const auto& [text, action] : items)
    VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString(text), 0, true))->SetStandardAction(action);
  return menu;
}

VRefPtr<VTreeMenu> BarOf(std::initializer_list<VTreeMenu*> menus) {
  auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  for (VTreeMenu* menu : menus)
    VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("T"), 0, true))->SetSubMenu(menu);
  return bar;
}

class ActionStates_ : public ::testing::Test {
 protected:
  void SetUp() override { GetTreeMenuManager()->SetCurrentProcessProvider([] { return 6; }); }
  void TearDown() override {
    GetTreeMenuManager()->ForgetProcess(6);
    GetTreeMenuManager()->SetCurrentProcessProvider(nullptr);
  }
  static ActionStates Unknown() {
    ActionStates s;
    s.fill(kActionStateUnknown);
    return s;
  }
};

TEST_F(ActionStates_, StatesAreAppliedToItemsBySubmenuAndReadBackByTheFirstItemOfAnAction) {
  auto deep = MenuOf({{"(Paste again", 20}});
  auto edit = MenuOf({{"(Copy", 19}, {"Copy too", 19}, {"Paste", 0x0114}, {"Find", 0}, {"More", 0}});
  edit->GetMenuItemAt(5)->SetSubMenu(deep.Get());
  auto bar = BarOf({edit.Get()});
  ActionStates states = Unknown();
  states[19] = 1;
  states[20] = 0;
  ApplyStatesToTreeMenu(bar.Get(), states);
  EXPECT_TRUE(edit->GetMenuItemAt(1)->IsEnabled());
  EXPECT_FALSE(edit->GetMenuItemAt(3)->IsEnabled()) << "action 20 in the low byte";
  EXPECT_TRUE(edit->GetMenuItemAt(4)->IsEnabled()) << "no action: left alone";
  EXPECT_FALSE(deep->GetMenuItemAt(1)->IsEnabled());

  edit->GetMenuItemAt(1)->SetEnabled(false);
  deep->GetMenuItemAt(1)->SetEnabled(true);
  ActionStates wanted{};
  wanted[19] = wanted[20] = wanted[27] = 1;
  ActionStates read = Unknown();
  read[20] = 1;  // already known: kept
  CollectTreeMenuStates(bar.Get(), wanted, read);
  EXPECT_EQ(read[19], 0) << "the first Copy decides";
  EXPECT_EQ(read[20], 1);
  EXPECT_EQ(read[27], kActionStateUnknown) << "no item runs it";
  EXPECT_EQ(read[22], kActionStateUnknown) << "not wanted";
}

TEST_F(ActionStates_, QuitIsFoundByItsActionBeforeAKeyAndPreferencesLikewise) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  auto file = MenuOf({{"Quickly/Q", 0}, {"Settings/,", 0}, {"Leave", 27}});
  auto tools = MenuOf({{"Options", 32}});
  auto bar = BarOf({file.Get(), tools.Get()});
  ASSERT_TRUE(manager->SetMenuBar(bar->GetReference(), 1, -1));
  EXPECT_EQ(FindQuitMenuCommand(false), (1 << 16) | 3);
  EXPECT_EQ(FindPreferencesMenuCommand(false), (2 << 16) | 1);
  bool second = true;
  VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(GetTreeMenuItemForCommand((1 << 16) | 3, second));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetText().ToUTF8(), "Leave");
  EXPECT_FALSE(second);
  EXPECT_EQ(GetTreeMenuItemForCommand((1 << 16) | 9, second), nullptr);
  EXPECT_EQ(GetTreeMenuItemForCommand(1, second), nullptr);

  // Disabled, the action's item is not taken when only enabled items count: the key serves.
  manager->GetProcessMenuBars(6)->main.GetMenu()->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(3)->SetEnabled(false);
  manager->RefreshShownBars(-1);
  EXPECT_EQ(FindQuitMenuCommand(true), (1 << 16) | 1);
  EXPECT_EQ(FindQuitMenuCommand(false), (1 << 16) | 3);
  // Without the action the first item with the key, unless its shortcut has alt.
  auto plain = MenuOf({{"Other", 0}, {"Quickly/Q", 0}, {"Quietly/Q", 0}});
  auto plainBar = BarOf({plain.Get()});
  ASSERT_TRUE(manager->SetMenuBar(plainBar->GetReference(), 2, -1));
  EXPECT_EQ(FindQuitMenuCommand(true), (1 << 16) | 2);
  plain->GetMenuItemAt(2)->SetModifiers(kMenuModAlt);
  plain->GetMenuItemAt(3)->SetModifiers(kMenuModAlt);
  auto altBar = BarOf({plain.Get()});
  ASSERT_TRUE(manager->SetMenuBar(altBar->GetReference(), 3, -1));
  EXPECT_EQ(FindQuitMenuCommand(false), 0) << "an alt shortcut is not Quit's";

  // Then the second bar is searched, its menus numbered from 2049.
  auto second_ = BarOf({MenuOf({{"x", 0}}).Get(), MenuOf({{"Bye", 27}}).Get()});
  ASSERT_TRUE(manager->SetWindowMenuBar(second_->GetReference(), 4, -1));
  EXPECT_EQ(FindQuitMenuCommand(false), (2050 << 16) | 1);
  item = VRefPtr<VTreeMenuItem>::Adopt(GetTreeMenuItemForCommand((2050 << 16) | 1, second));
  ASSERT_TRUE(item);
  EXPECT_TRUE(second);
  EXPECT_EQ(item->GetText().ToUTF8(), "Bye");
}

TEST_F(ActionStates_, TheProcessMenusTakeTheStatesAndShowThem) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  auto edit = MenuOf({{"Undo", 17}, {"Copy", 19}});
  auto bar = BarOf({edit.Get()});
  ASSERT_TRUE(manager->SetMenuBar(bar->GetReference(), 1, -1));
  ActionStates states = Unknown();
  states[17] = 0;
  ApplyActionStatesToProcessMenus(states);
  VTreeMenu* shown = manager->GetProcessMenuBars(6)->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu();
  EXPECT_FALSE(shown->GetMenuItemAt(1)->IsEnabled());
  EXPECT_TRUE(shown->GetMenuItemAt(2)->IsEnabled());
  ActionStates wanted{};
  wanted[17] = wanted[19] = 1;
  ActionStates read = Unknown();
  GetProcessActionStates(wanted, read);
  EXPECT_EQ(read[17], 0);
  EXPECT_EQ(read[19], 1);
}

// A plug-in's flags word turns the standard edit commands on and off in the process's menus, bit
// by bit from Undo (Undo, Redo, Cut, Copy, Paste, Clear, Select All); other items stay as they are.
TEST_F(ActionStates_, APluginsFlagsTurnTheEditCommandsOnAndOff) {
  InstallFormMenus();
  VTreeMenuManager* manager = GetTreeMenuManager();
  auto edit = MenuOf({{"Undo", 17}, {"Redo", 31}, {"Cut", 18}, {"Copy", 19}, {"Paste", 20}, {"Clear", 21},
                      {"Select All", 22}, {"(Quit", 27}});
  auto bar = BarOf({edit.Get()});
  ASSERT_TRUE(manager->SetMenuBar(bar->GetReference(), 1, -1));
  const auto enabled = [&] {
    std::string out;
    VTreeMenu* shown = manager->GetProcessMenuBars(6)->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu();
    for (sLONG i = 1; i <= shown->GetItemCount(); ++i) out += shown->GetMenuItemAt(i)->IsEnabled() ? '1' : '0';
    return out;
  };
  const struct {
    int32_t flags;
    const char* enabled;
  } cases[] = {{0x0A, "01010000"}, {0xFF, "11111110"}, {0x10000, "00000000"}, {0x45, "10100010"}};
  for (const auto& c : cases) {
    QzHostCallBlock b{};
    b.long1 = c.flags;
    PluginHostCallback(-307, &b);
    EXPECT_EQ(b.error, 0);
    EXPECT_EQ(enabled(), c.enabled) << std::hex << c.flags;
  }
}

}  // namespace
