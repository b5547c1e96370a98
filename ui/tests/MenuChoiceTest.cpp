#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/fundus/VObject.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "ui/ApplicationMenuBar.h"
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
