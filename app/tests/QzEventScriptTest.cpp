#include "app/QzEventScript.h"

#include <gtest/gtest.h>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace nexa;

TEST(QzEventScript, ReadsActionsAndRefusesWhatIsNotOne) {
  struct Case {
    const char* text;
    size_t actions;  // when read
    const char* error;  // the start of the error, null when read
  } cases[] = {
      {"# a comment\n\nclick bOK\ntype Ada é\nkey Tab shift\nclose\nwait 10\nsnapshot x\nexpect-window Alert\n", 7,
       nullptr},
      {"click 10,20 right double ctrl alt\nmenu Main/File/Quit\n", 2, nullptr},
      {"menu File/Quit\n", 0, "line 1: menu needs BAR/MENU/ITEM"},
      {"clack bOK\n", 0, "line 1: \"clack\" is not an action"},
      {"close\nclick\n", 0, "line 2: \"click\" needs what to act on"},
      {"key Tabulator\n", 0, "line 1: \"Tabulator\" is not a key name"},
      {"key F2 hyper\n", 0, "line 1: \"hyper\" is not a modifier"},
      {"click bOK twice\n", 0, "line 1: \"twice\" is not a modifier"},
      {"wait soon\n", 0, "line 1: wait needs a number of milliseconds"},
      {"wait -5\n", 0, "line 1: wait needs a number of milliseconds"},
  };
  for (const auto& c : cases) {
    QzEventScript script;
    std::string error;
    const bool read = script.Parse(c.text, error);
    EXPECT_EQ(read, c.error == nullptr) << c.text << error;
    if (c.error)
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    else
      EXPECT_EQ(script.CountActions(), c.actions);
  }
}

TEST(QzEventScript, AMissingFileIsNamed) {
  QzEventScript script;
  std::string error;
  EXPECT_FALSE(script.Load("/no/such/script", error));
  EXPECT_EQ(error, "the event script \"/no/such/script\" cannot be read");
}

TEST(QzEventScript, SnapshotNamesKeepOnlySafeCharacters) {
  EXPECT_EQ(SnapshotPath("out", "Alert"), "out/Alert.png");
  EXPECT_EQ(SnapshotPath("", "a/b c:é"), "./a_b_c___.png");
  EXPECT_EQ(SnapshotPath("out", ""), "out/window.png");
  EXPECT_EQ(SnapshotPath("out", "../x"), "out/.._x.png");
}

namespace {

// A window with a menu bar named "Main": File (Open, Recent with a.txt and b.txt, Save
// disabled), played by scripts on a headless server.
class QzEventScriptMenuTest : public ::testing::Test, public IMenuDelegate {
 protected:
  QzEventScriptMenuTest() {
    SetWindowServer(&fServer);
    fWindow = VWindow::Create(EWindowKind::Document, VRect(50, 50, 300, 200), VString("Menus"));
    VRefPtr<VMenuBar> bar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(300));
    bar->SetName(VString("Main"));
    bar->SetDelegate(this);
    VRefPtr<VMenu> file = VRefPtr<VMenu>::Adopt(new VMenu(VString("File")));
    file->AppendItem(VString("Open"), VString("open"));
    VRefPtr<VMenu> recent = VRefPtr<VMenu>::Adopt(new VMenu(VString("Recent")));
    recent->AppendItem(VString("a.txt"), VString("a"));
    recent->AppendItem(VString("b.txt"), VString("b"));
    file->AppendSubMenu(VString("Recent"), recent.Get());
    file->AppendItem(VString("Save"), VString("save"))->SetEnabled(false);
    bar->AppendMenu(file.Get());
    fWindow.GetContentView()->AddChild(bar.Get());
    fWindow.Show();
  }
  ~QzEventScriptMenuTest() override {
    VApplication::SetIdleHook(nullptr);
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(nullptr);
  }
  void DoMenuItemChosen(VMenuItem* item) override { fChosen.push_back(item->GetCommandID().ToUTF8()); }
  // Plays the script as qzdeskrun does: between events, and within the loops of open menus.
  bool Play(const std::string& text) {
    QzEventScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(text, error)) << error;
    VApplication::SetIdleHook([&script]() -> sLONG {
      script.PlayNext(std::string());
      return script.MillisecondsToNextAction();
    });
    for (int i = 0; i < 200 && !script.IsFinished(); ++i) {
      VApplication::RunIdleHook();
      VApplication::ProcessWindowEvents(0);
    }
    VApplication::SetIdleHook(nullptr);
    EXPECT_TRUE(script.IsFinished());
    return !script.HasFailed();
  }

  VVirtualClock fClock;
  StClockInstaller fClockInstaller{&fClock};
  VHeadlessWindowServer fServer;
  VWindow fWindow;
  std::vector<std::string> fChosen;
};

TEST_F(QzEventScriptMenuTest, AMenuActionReachesItemsThroughSubMenus) {
  EXPECT_TRUE(Play("menu Main/File/Open\nmenu */File/Recent/b.txt\nexpect-window Menus\n"));
  EXPECT_EQ(fChosen, (std::vector<std::string>{"open", "b"}));
  EXPECT_EQ(VMenuTracker::GetCurrent(), nullptr);
}

TEST_F(QzEventScriptMenuTest, AMenuActionThatCannotBePlayedFailsAndClosesTheMenu) {
  const char* scripts[] = {"menu Other/File/Open\n", "menu Main/Edit/Copy\n", "menu Main/File/Save\n",
                           "menu Main/File/Nothing\n", "menu Main/File/Open/Deeper\n"};
  for (const char* text : scripts) {
    EXPECT_FALSE(Play(text)) << text;
    EXPECT_EQ(VMenuTracker::GetCurrent(), nullptr) << text;
  }
  EXPECT_TRUE(fChosen.empty());
}

}  // namespace
