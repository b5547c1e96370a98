#include "app/QzEventScript.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>


#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VFrameDragger.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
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
      {"deactivate\nactivate\n", 2, nullptr},
      {"menu File/Quit\n", 0, "line 1: menu needs BAR/MENU/ITEM"},
      {"clack bOK\n", 0, "line 1: \"clack\" is not an action"},
      {"close\nclick\n", 0, "line 2: \"click\" needs what to act on"},
      {"key Tabulator\n", 0, "line 1: \"Tabulator\" is not a key name"},
      {"key F2 hyper\n", 0, "line 1: \"hyper\" is not a modifier"},
      {"click bOK twice\n", 0, "line 1: \"twice\" is not a modifier"},
      {"wait soon\n", 0, "line 1: wait needs a number of milliseconds"},
      {"wait -5\n", 0, "line 1: wait needs a number of milliseconds"},
      {"wheel pad down\nwheel 10,20 left 3\ndrag a b\ndrag 1,2 3,4 shift alt\n", 4, nullptr},
      {"wheel pad\n", 0, "line 1: wheel needs OBJECT|X,Y up|down|left|right [STEPS]"},
      {"wheel pad sideways\n", 0, "line 1: wheel needs"},
      {"wheel pad up 0\n", 0, "line 1: wheel needs"},
      {"wheel pad up 2x\n", 0, "line 1: wheel needs"},
      {"wheel pad up 2 3\n", 0, "line 1: wheel needs"},
      {"drag a\n", 0, "line 1: drag needs FROM and TO"},
      {"drag a b right\n", 0, "line 1: \"right\" is not a modifier"},
      {"move 10,20\nmove bOK\nexpect-tip Q3 / South : 35\n", 3, nullptr},
      {"move\n", 0, "line 1: \"move\" needs what to act on"},
      {"expect-tip\n", 0, "line 1: \"expect-tip\" needs what to act on"},
      {"expect-object bOK enabled\nexpect-object bOK disabled\nexpect-object th shown\nexpect-object th hidden\n", 4, nullptr},
      {"expect-object bOK\n", 0, "line 1: expect-object needs OBJECT enabled|disabled|shown|hidden"},
      {"expect-object bOK on\n", 0, "line 1: expect-object needs"},
      {"expect-object bOK shown now\n", 0, "line 1: expect-object needs"},
      {"expect-file\n", 0, "line 1: \"expect-file\" needs what to act on"},
      {"raise Catalog - Explorer\ndrag 1,2 editor:100,200\n", 2, nullptr},
      {"raise\n", 0, "line 1: \"raise\" needs what to act on"},
      {"expect-no-window Property List\n", 1, nullptr},
      {"expect-no-window\n", 0, "line 1: \"expect-no-window\" needs what to act on"},
      {"expect-within 5\nexpect-within 3600\n", 2, nullptr},
      {"expect-within 0\n", 0, "line 1: expect-within needs a number of seconds from 1 to 3600"},
      {"expect-within 2s\n", 0, "line 1: expect-within needs"},
      {"expect-within 5 10\n", 0, "line 1: expect-within needs"},
      {"resize 420,700\n", 1, nullptr},
      {"resize 420\n", 0, "line 1: resize needs WIDTH,HEIGHT, in pixels"},
      {"resize 0,700\n", 0, "line 1: resize needs"},
      {"resize 420,700 now\n", 0, "line 1: resize needs"},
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

// Scripts played on a headless server, as qzdeskrun plays them: between events, and within the
// loops of open menus and drags.
class QzEventScriptPlayTest : public ::testing::Test {
 protected:
  QzEventScriptPlayTest() { SetWindowServer(&fServer); }
  ~QzEventScriptPlayTest() override {
    VApplication::SetIdleHook(nullptr);
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(nullptr);
  }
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
};

// A window with a menu bar named "Main": File (Open, Recent with a.txt and b.txt, Save
// disabled).
class QzEventScriptMenuTest : public QzEventScriptPlayTest, public IMenuDelegate {
 protected:
  QzEventScriptMenuTest() {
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
  void DoMenuItemChosen(VMenuItem* item) override { fChosen.push_back(item->GetCommandID().ToUTF8()); }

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

// A script that ends with a menu open fails, naming the menu, and closes it: nobody would close
// it, and the run would wait for ever.
TEST_F(QzEventScriptMenuTest, AScriptThatEndsWithAMenuOpenFailsNamingIt) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Play("menu Main/File/Recent\n"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("ended with the menu \"File\" open"), std::string::npos) << said;
  EXPECT_EQ(VMenuTracker::GetCurrent(), nullptr);
  EXPECT_TRUE(fChosen.empty());
}

TEST(QzScriptClock, StandsStillWhenStoppedAndGoesOnFromThere) {
  VVirtualClock base(5000);
  QzScriptClock clock(&base);
  EXPECT_EQ(clock.GetMilliseconds(), 5000u);
  base.AdvanceMilliseconds(100);
  EXPECT_EQ(clock.GetMilliseconds(), 5100u);
  clock.Stop();
  base.AdvanceMilliseconds(2000);
  EXPECT_TRUE(clock.IsStopped());
  EXPECT_EQ(clock.GetMicroseconds(), 5100000u);
  EXPECT_EQ(clock.GetBaseMilliseconds(), 7100u);
  // Going on for a while, then standing still again at exactly that much later.
  clock.RunFor(300);
  base.AdvanceMilliseconds(200);
  EXPECT_EQ(clock.GetMilliseconds(), 5300u);
  base.AdvanceMilliseconds(5000);
  EXPECT_EQ(clock.GetMilliseconds(), 5400u);
  EXPECT_TRUE(clock.IsStopped());
  clock.Run();
  EXPECT_FALSE(clock.IsStopped());
  EXPECT_EQ(clock.GetMilliseconds(), 5400u);
  base.AdvanceMilliseconds(50);
  EXPECT_EQ(clock.GetMilliseconds(), 5450u);
  clock.RunFor(10);  // running already: nothing
  base.AdvanceMilliseconds(50);
  EXPECT_EQ(clock.GetMilliseconds(), 5500u);
}

TEST(QzScriptClock, CheapReadingsMoveAStoppedClockOnSoThatSlicesEnd) {
  VVirtualClock base(1000);
  QzScriptClock clock(&base);
  clock.Stop();
  base.AdvanceMilliseconds(60000);
  uLONG8 last = 0;
  for (int i = 0; i < 20000; ++i) last = clock.GetCoarseMilliseconds();
  EXPECT_EQ(last, 1020u);
  EXPECT_EQ(clock.GetMilliseconds(), 1020u);
  // Precise readings alone leave it where it stands.
  for (int i = 0; i < 20000; ++i) clock.GetMicroseconds();
  EXPECT_EQ(clock.GetMilliseconds(), 1020u);
}

// Writes down the mouse traffic and the wheel it gets.
class Pad : public VUserFrame {
 public:
  Pad(const VRect& bounds, std::vector<std::string>* log) : VUserFrame(bounds), fLog(log) {}
  bool DoMouseDown(const VPoint& p, VMouseEvent* e) override { return Log("down", p, e); }
  bool DoMouseMoved(const VPoint& p, VMouseEvent* e) override {
    return fDown ? Log("move", p, e) : false;
  }
  bool DoMouseUp(const VPoint& p, VMouseEvent* e) override { return Log("up", p, e); }
  bool DoMouseWheel(VMouseEvent* e) override {
    fLog->push_back("wheel " + std::to_string(int(e->GetWheelDeltaX())) + "," + std::to_string(int(e->GetWheelDeltaY())));
    return true;
  }

 private:
  bool Log(const char* what, const VPoint& p, VMouseEvent* e) {
    if (std::string(what) == "down") fDown = true;
    if (std::string(what) == "up") fDown = false;
    fLog->push_back(std::string(what) + " " + std::to_string(int(p.GetX())) + "," + std::to_string(int(p.GetY())) +
                    (e->IsShiftKeyDown() ? " shift" : ""));
    return true;
  }
  std::vector<std::string>* fLog;
  bool fDown = false;
};

// Starts a drag of a text at a press.
class TextSource : public VUserFrame {
 public:
  explicit TextSource(const VRect& bounds) : VUserFrame(bounds) {}
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    VRefPtr<VSystemDragAndDrop> drag = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
    drag->GetScrap()->PutText(VString("dragged"));
    result = drag->DoDragDrop(event, kDragEffectCopy);
    return true;
  }
  sLONG result = -1;
};

// Takes texts dropped on it.
class TextBin : public VUserFrame, public IDropable {
 public:
  explicit TextBin(const VRect& bounds) : VUserFrame(bounds) {}
  std::string dropped;

 protected:
  bool DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop* drag) override { return drag->GetScrap()->HasText(); }
  void DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG& out) override { out = kDragEffectCopy; }
  void DoReceiveDrag(VMouseEvent*, VSystemDragAndDrop*, sLONG& out) override {
    VString text;
    VDragAndDrop::GetScrap()->GetText(text);
    dropped = text.ToUTF8();
    out = kDragEffectCopy;
  }
};

// Tracks each press in a loop of its own until the release, as the editors' drags do.
class TrackingPad : public VUserFrame {
 public:
  TrackingPad(const VRect& bounds, std::vector<std::string>* log) : VUserFrame(bounds), fLog(log) {}
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    VRefPtr<Loop> loop = VRefPtr<Loop>::Adopt(new Loop(this));
    fLog->push_back(loop->Run(event) ? "tracked to its release" : "tracking cancelled");
    return true;
  }

 private:
  class Loop : public VFrameDragger {
   public:
    explicit Loop(VFrame* frame) : VFrameDragger(frame) {}
  };
  std::vector<std::string>* fLog;
};

// Window A at 50,50 holds "pad" (0,0 150 x 200) and "source" (200,20 40 x 40); window B at
// 450,50 holds "bin" (20,20 100 x 100).
class QzEventScriptInputTest : public QzEventScriptPlayTest {
 protected:
  QzEventScriptInputTest() {
    fB = VWindow::Create(EWindowKind::Document, VRect(450, 50, 300, 200), VString("B"));
    fBin = VRefPtr<TextBin>::Adopt(new TextBin(VRect(20, 20, 100, 100)));
    fBin->SetName(VString("bin"));
    fB.GetContentView()->AddChild(fBin.Get());
    fB.Show();
    fA = VWindow::Create(EWindowKind::Document, VRect(50, 50, 300, 200), VString("A"));
    VRefPtr<Pad> pad = VRefPtr<Pad>::Adopt(new Pad(VRect(0, 0, 150, 200), &fLog));
    pad->SetName(VString("pad"));
    fA.GetContentView()->AddChild(pad.Get());
    fSource = VRefPtr<TextSource>::Adopt(new TextSource(VRect(200, 20, 40, 40)));
    fSource->SetName(VString("source"));
    fA.GetContentView()->AddChild(fSource.Get());
    fA.Show();
  }
  // Plays the script until it ends, at most 100 rounds of stepMs; before each round, before(round).
  int PlayUntilFinished(QzEventScript& script, int stepMs, const std::function<void(int)>& before = nullptr) {
    int rounds = 0;
    for (; rounds < 100 && !script.IsFinished(); ++rounds) {
      if (before) before(rounds);
      script.PlayNext(std::string());
      VApplication::ProcessWindowEvents(0);
      fClock.AdvanceMilliseconds(stepMs);
    }
    return rounds;
  }
  VWindow fA, fB;
  VRefPtr<TextBin> fBin;
  VRefPtr<TextSource> fSource;
  std::vector<std::string> fLog;
};

TEST_F(QzEventScriptInputTest, TheWheelTurnsOverAnObjectOrAPointStepByStep) {
  EXPECT_TRUE(Play("wheel pad down 3\nwheel pad left\nwheel 10,10 up 2\nwheel 10,10 right 1\n"));
  EXPECT_EQ(fLog, (std::vector<std::string>{"wheel 0,1", "wheel 0,1", "wheel 0,1", "wheel -1,0", "wheel 0,-1",
                                            "wheel 0,-1", "wheel 1,0"}));
}

TEST_F(QzEventScriptInputTest, ADragPressesMovesInStepsAndReleasesAtItsTarget) {
  EXPECT_TRUE(Play("drag pad 115,140 shift\n"));
  EXPECT_EQ(fLog, (std::vector<std::string>{"down 75,100 shift", "move 85,110", "move 95,120", "move 105,130",
                                            "move 115,140", "up 115,140 shift"}));
}

TEST_F(QzEventScriptInputTest, ADragReachesAnObjectOfAnotherWindow) {
  EXPECT_TRUE(Play("drag source bin\nexpect-window A\n"));
  EXPECT_EQ(fBin->dropped, "dragged");
  EXPECT_EQ(fSource->result, kDragEffectCopy);
  EXPECT_EQ(VDragAndDrop::GetScrap(), nullptr);
}

// A loop a press started takes that click's release and nothing after it: the next click, and a
// double click's second one, reach the window again.
TEST_F(QzEventScriptInputTest, AClicksReleaseReachesTheLoopItsPressStartedAndNothingMore) {
  VRefPtr<TrackingPad> tracking = VRefPtr<TrackingPad>::Adopt(new TrackingPad(VRect(160, 100, 40, 40), &fLog));
  tracking->SetName(VString("tracking"));
  fA.GetContentView()->AddChild(tracking.Get());
  EXPECT_TRUE(Play("click tracking\nclick pad\nclick tracking double\n"));
  EXPECT_EQ(fLog, (std::vector<std::string>{"tracked to its release", "down 75,100", "up 75,100",
                                            "tracked to its release", "tracked to its release"}));
}

// A window waiting for someone to act sees nobody once the script is over: the last key must
// have reached the program by then (under X11 it is still in the server a while).
TEST_F(QzEventScriptInputTest, TheScriptEndsOnlyOnceTheProgramHasTakenItsLastKey) {
  QzEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("key k ctrl\n", error)) << error;
  for (int i = 0; i < 100 && !script.IsPlayed(); ++i) {
    script.PlayNext(std::string());
    if (!script.IsPlayed()) VApplication::ProcessWindowEvents(0);
  }
  ASSERT_TRUE(script.IsPlayed());
  script.PlayNext(std::string());
  EXPECT_FALSE(script.IsFinished()) << "the key is still waiting in the window server";
  VApplication::ProcessWindowEvents(0);
  script.PlayNext(std::string());
  EXPECT_TRUE(script.IsFinished());
  EXPECT_FALSE(script.HasFailed());
}

// The program's time of each mouse event over it.
class ClockPad : public VUserFrame {
 public:
  explicit ClockPad(const VRect& bounds) : VUserFrame(bounds) {}
  bool DoMouseDown(const VPoint&, VMouseEvent*) override { return Note("down"); }
  bool DoMouseMoved(const VPoint&, VMouseEvent*) override { return Note("move"); }
  bool DoMouseUp(const VPoint&, VMouseEvent*) override { return Note("up"); }
  std::vector<std::pair<std::string, uLONG8>> times;

 private:
  bool Note(const char* what) {
    times.emplace_back(what, VSystem::GetMilliseconds());
    return true;
  }
};

// A loaded machine: the script's clock installed as qzdeskrun installs it, 300 ms going by between
// two rounds of the event loop.
TEST_F(QzEventScriptInputTest, WhileTheButtonIsHeldTheProgramsTimeGoesOnByTheScriptsWaitsOnly) {
  VRefPtr<ClockPad> pad = VRefPtr<ClockPad>::Adopt(new ClockPad(VRect(0, 0, 100, 100)));
  pad->SetName(VString("clock"));
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(50, 300, 200, 200), VString("Clock"));
  window.GetContentView()->AddChild(pad.Get());
  window.Show();
  QzEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("press 10,10\nrelease 10,10\npress 20,20\nwait 1000\nrelease 20,20\nwait 600\nmove 30,30\n",
                           error))
      << error;
  StClockInstaller installed(&script.GetClock());
  for (int i = 0; i < 100 && !script.IsFinished(); ++i) {
    script.PlayNext(std::string());
    VApplication::ProcessWindowEvents(0);
    fClock.AdvanceMilliseconds(300);
  }
  ASSERT_TRUE(script.IsFinished());
  EXPECT_FALSE(script.HasFailed());
  // The presses and releases, and the last move (the server moves the mouse before a press too).
  std::vector<std::pair<std::string, uLONG8>> seen;
  for (const auto& t : pad->times)
    if (t.first != "move") seen.push_back(t);
  ASSERT_FALSE(pad->times.empty());
  seen.push_back(pad->times.back());
  ASSERT_EQ(seen.size(), 5u);
  const std::vector<std::string> kinds{"down", "up", "down", "up", "move"};
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(seen[i].first, kinds[i]);
  const auto at = [&](size_t i) { return seen[i].second; };
  EXPECT_EQ(at(1) - at(0), 0u);     // held over rounds that took 300 ms each
  EXPECT_EQ(at(3) - at(2), 1000u);  // held, with a wait
  EXPECT_EQ(at(4) - at(3), 600u);   // running again from where it stood
  EXPECT_FALSE(script.GetClock().IsStopped());
}

// Another window comes to the front by its title; a title no window has fails.
TEST_F(QzEventScriptInputTest, AWindowIsBroughtToTheFrontByItsTitle) {
  EXPECT_TRUE(Play("expect-window A\nraise B\nexpect-window B\nraise A\nexpect-window A\n"));
  EXPECT_FALSE(Play("raise C\n"));
}

TEST_F(QzEventScriptInputTest, AWheelOrDragWithoutItsObjectFails) {
  for (const char* text : {"wheel nothing down\n", "drag nothing pad\n", "drag pad nothing\n"}) {
    EXPECT_FALSE(Play(text)) << text;
  }
  EXPECT_TRUE(fLog.empty());
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
}

}  // namespace

// A script waits for an object's state as it waits for a window: what the program does in the
// background (a list filling, a button it enables) is awaited, not guessed with a fixed wait; a
// state that never comes, or no such object, fails the run once the wait is over.
TEST_F(QzEventScriptInputTest, AnObjectsStateIsAwaitedAndOneThatNeverComesFails) {
  fSource->SetEnabled(false);
  QzEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("expect-object source enabled\nexpect-object source shown\nclick pad\n", error)) << error;
  PlayUntilFinished(script, 100, [&](int round) {
    if (round != 5) return;
    EXPECT_TRUE(fLog.empty()) << "the click went before the object was enabled";
    fSource->SetEnabled(true);
  });
  EXPECT_TRUE(script.IsFinished());
  EXPECT_FALSE(script.HasFailed());
  ASSERT_FALSE(fLog.empty());
  EXPECT_EQ(fLog.front().rfind("down", 0), 0u);
  for (const char* text : {"expect-object source hidden\n", "expect-object nothing shown\n", "expect-object nothing enabled\n"}) {
    QzEventScript never;
    ASSERT_TRUE(never.Parse(text, error)) << error;
    const int rounds = PlayUntilFinished(never, 500);
    EXPECT_TRUE(never.IsFinished()) << text;
    EXPECT_TRUE(never.HasFailed()) << text;
    EXPECT_GE(rounds, 60) << text << ": failed before its wait was over";
  }
}

// "hidden" stands for an object the window holds but does not show: a name the window does not
// hold at all (misspelt, renamed) fails at once, naming it, instead of passing and letting the
// script race on.
TEST_F(QzEventScriptInputTest, AnUnknownObjectIsNotTakenForAHiddenOne) {
  fSource->SetVisible(false);
  EXPECT_TRUE(Play("expect-object source hidden\n"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Play("expect-object nothing hidden\nclick pad\n"));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(":1: no object \"nothing\" in the front window \"A\""), std::string::npos) << said;
  EXPECT_TRUE(fLog.empty()) << "the script went on after the unknown object";
}

// A window that is to close is waited for; one that stays fails once the wait is over, naming it.
TEST_F(QzEventScriptInputTest, AWindowThatIsToCloseIsAwaitedAndOneThatStaysFails) {
  QzEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("expect-no-window B\nclick pad\n", error)) << error;
  PlayUntilFinished(script, 100, [&](int round) {
    if (round != 5) return;
    EXPECT_TRUE(fLog.empty()) << "the click went before the window closed";
    fB.Hide();
  });
  EXPECT_TRUE(script.IsFinished());
  EXPECT_FALSE(script.HasFailed());
  EXPECT_FALSE(fLog.empty());
  QzEventScript stays;
  ASSERT_TRUE(stays.Parse("expect-no-window A\n", error)) << error;
  testing::internal::CaptureStderr();
  const int rounds = PlayUntilFinished(stays, 500);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stays.HasFailed());
  EXPECT_GE(rounds, 60) << "failed before its wait was over";
  EXPECT_NE(said.find(":1: the window \"A\" is still open"), std::string::npos) << said;
}

// A file another program makes is waited for; one that never comes fails once the wait is over.
TEST_F(QzEventScriptInputTest, AFileIsAwaitedAndOneThatNeverComesFails) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qz-expect-file-" + std::to_string(::getpid()));
  std::filesystem::remove(file);
  QzEventScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("expect-file " + file.string() + "\nclick pad\n", error)) << error;
  PlayUntilFinished(script, 100, [&](int round) {
    if (round != 5) return;
    EXPECT_TRUE(fLog.empty()) << "the click went before the file was there";
    std::ofstream(file) << "made";
  });
  EXPECT_TRUE(script.IsFinished());
  EXPECT_FALSE(script.HasFailed());
  EXPECT_FALSE(fLog.empty());
  std::filesystem::remove(file);
  QzEventScript never;
  ASSERT_TRUE(never.Parse("expect-file " + file.string() + "\n", error)) << error;
  const int rounds = PlayUntilFinished(never, 500);
  EXPECT_TRUE(never.HasFailed());
  EXPECT_GE(rounds, 60) << "failed before its wait was over";
}
