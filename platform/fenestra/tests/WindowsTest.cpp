#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// A frame that paints itself one colour and writes down what reaches it.
class Probe : public VUserFrame {
 public:
  Probe(const VRect& bounds, const VColor& color, std::vector<std::string>* log, const char* name)
      : VUserFrame(bounds), fColor(color), fLog(log) {
    SetName(VString(name));
  }
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    ++fDraws;
    gc->SetFillColor(fColor);
    gc->FillRect(VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
  }
  bool DoClick(const VPoint& pos, VMouseEvent* e) override {
    Log("click", pos, e);
    if (fAskHeld) fLog->push_back(VEventMgr::IsButtonStillDown(kWSButtonLeft) ? "held" : "not held");
    return true;
  }
  bool DoContextClick(const VPoint& pos, VMouseEvent* e) override {
    Log("context", pos, e);
    return true;
  }
  bool DoMouseUp(const VPoint& pos, VMouseEvent* e) override {
    Log("up", pos, e);
    return true;
  }
  void DoMouseEnter(const VPoint&) override { fLog->push_back(GetName().ToUTF8() + " enter"); }
  void DoMouseLeave() override { fLog->push_back(GetName().ToUTF8() + " leave"); }
  bool DoKeyDown(VKeyEvent* e) override {
    if (e->GetKeyCode() == kKeyEscape) return false;  // left to the parents
    fLog->push_back(GetName().ToUTF8() + " key " + std::to_string(e->GetKeyCode()) + " '" + e->GetText().ToUTF8() + "'");
    return true;
  }
  int fDraws = 0;
  bool fAskHeld = false;  // a press asks whether its button is still down

 private:
  void Log(const char* what, const VPoint& pos, VMouseEvent* e) {
    fLog->push_back(GetName().ToUTF8() + " " + what + " " + std::to_string(int(pos.GetX())) + "," +
                    std::to_string(int(pos.GetY())) + " clicks " + std::to_string(e->GetClickCount()));
  }
  VColor fColor;
  std::vector<std::string>* fLog;
};

// A view that answers frame messages and keys its children leave.
class Panel : public VView {
 public:
  Panel(const VRect& bounds, std::vector<std::string>* log) : VView(bounds), fLog(log) { SetName(VString("panel")); }
  bool DoFrameMessage(sLONG message) override {
    fLog->push_back("panel message " + std::to_string(message));
    return message == 700;
  }
  bool DoKeyDown(VKeyEvent* e) override {
    fLog->push_back("panel key " + std::to_string(e->GetKeyCode()));
    return true;
  }
  void DoDraw(VGraphicContext* gc, const VRect& update) override {
    ++fDraws;
    gc->SetFillColor(VColor(230, 230, 230));
    gc->FillRect(update);
  }
  int fDraws = 0;

 private:
  std::vector<std::string>* fLog;
};

class WindowsTest : public HeadlessWindowsTest {
 protected:
  // A window 300 x 200 at 100,100: a panel at 50,40 (200 x 120) holding a red probe at 10,10
  // (60 x 30) and a blue one at 100,60 (50 x 40).
  void SetUpScene() {
    fWindow = VWindow::Create(EWindowKind::Document, VRect(100, 100, 300, 200), VString("Scene"));
    fPanel = VRefPtr<Panel>::Adopt(new Panel(VRect(50, 40, 200, 120), &fLog));
    fRed = VRefPtr<Probe>::Adopt(new Probe(VRect(10, 10, 60, 30), VColor(255, 0, 0), &fLog, "red"));
    fBlue = VRefPtr<Probe>::Adopt(new Probe(VRect(100, 60, 50, 40), VColor(0, 0, 255), &fLog, "blue"));
    fPanel->AddChild(fRed.Get());
    fPanel->AddChild(fBlue.Get());
    fWindow.GetContentView()->AddChild(fPanel.Get());
    fWindow.Show();
    PumpUntilIdle();
    fLog.clear();
  }
  VWindow fWindow;
  VRefPtr<Panel> fPanel;
  VRefPtr<Probe> fRed, fBlue;
  std::vector<std::string> fLog;
};

TEST_F(WindowsTest, AShownWindowIsPaintedBeforeItAppears) {
  SetUpScene();
  ASSERT_TRUE(fWindow.IsVisible());
  const VDrawSurface& s = *fWindow.GetBackSurface();
  EXPECT_PIXEL(s, 5, 5, VColor(255, 255, 255));      // content view background
  EXPECT_PIXEL(s, 55, 45, VColor(230, 230, 230));    // the panel
  EXPECT_PIXEL(s, 65, 55, VColor(255, 0, 0));        // red, inside the panel
  EXPECT_PIXEL(s, 50 + 149, 40 + 99, VColor(0, 0, 255));
  EXPECT_PIXEL(s, 50 + 150, 40 + 100, VColor(230, 230, 230));
  EXPECT_EQ(VWindowMgr::Get()->GetFrontWindow(), fWindow);
  EXPECT_EQ(VWindowMgr::Get()->FindWindowByHit(VPoint(150, 150)), fWindow);
  EXPECT_TRUE(VWindowMgr::Get()->FindWindowByHit(VPoint(50, 50)).IsNull());
}

// An icon set for the next window goes to the next document or dialog window only, once.
TEST_F(WindowsTest, TheNextWindowIconGoesToOneWindow) {
  VWindow usual = VWindow::Create(EWindowKind::Dialog, VRect(10, 10, 100, 80), VString("usual"));
  EXPECT_EQ(usual.GetIconNumber(), VWindow::kDefaultWindowIcon);
  VWindow::SetNextWindowIcon(214);
  VWindow tip = VWindow::Create(EWindowKind::Tooltip, VRect(10, 10, 40, 20), VString("tip"));
  VWindow marked = VWindow::Create(EWindowKind::Dialog, VRect(10, 10, 100, 80), VString("marked"));
  VWindow next = VWindow::Create(EWindowKind::Document, VRect(10, 10, 100, 80), VString("next"));
  EXPECT_EQ(tip.GetIconNumber(), VWindow::kDefaultWindowIcon);
  EXPECT_EQ(marked.GetIconNumber(), 214);
  EXPECT_EQ(next.GetIconNumber(), VWindow::kDefaultWindowIcon);
  for (VWindow* w : {&usual, &tip, &marked, &next}) w->Close();
  EXPECT_EQ(marked.GetIconNumber(), 0);
}

TEST_F(WindowsTest, OnlyTheInvalidPartIsDrawnAndPresented) {
  SetUpScene();
  std::vector<VRect> presented;
  fServer.TakePresentedRects(presented);
  const int redDraws = fRed->fDraws, blueDraws = fBlue->fDraws;
  fBlue->Invalidate();
  PumpUntilIdle();
  fServer.TakePresentedRects(presented);
  EXPECT_EQ(presented, (std::vector<VRect>{VRect(150, 100, 50, 40)}));
  EXPECT_EQ(fBlue->fDraws, blueDraws + 1);
  EXPECT_EQ(fRed->fDraws, redDraws);  // outside the update
  EXPECT_FALSE(fWindow.Update());     // nothing left to do
}

TEST_F(WindowsTest, ClicksReachTheFrameUnderTheMouseInItsCoordinates) {
  SetUpScene();
  Click(fWindow, 50 + 100 + 5, 40 + 60 + 7);
  Click(fWindow, 50 + 12, 40 + 14, kWSButtonRight);
  fClock.AdvanceMilliseconds(1000);
  Click(fWindow, 50 + 12, 40 + 14, kWSButtonLeft, 2);
  Click(fWindow, 2, 2);  // the content view takes nothing
  EXPECT_EQ(fLog, (std::vector<std::string>{"blue enter", "blue click 5,7 clicks 1", "blue up 5,7 clicks 1",
                                            "blue leave", "red enter", "red context 2,4 clicks 1",
                                            "red up 2,4 clicks 1", "red click 2,4 clicks 1", "red up 2,4 clicks 1",
                                            "red click 2,4 clicks 2", "red up 2,4 clicks 2", "red leave"}));
}

TEST_F(WindowsTest, TheFrameThatTookTheMouseGetsItsRelease) {
  SetUpScene();
  const WindowID w = fWindow.GetNativeWindow();
  fServer.InjectMouseButton(w, 50 + 15, 40 + 15, kWSButtonLeft, true, 0);
  fServer.InjectMouseButton(w, 250, 190, kWSButtonLeft, false, 0);  // released far away
  PumpUntilIdle();
  ASSERT_FALSE(fLog.empty());
  EXPECT_EQ(fLog.back(), "red up 190,140 clicks 1");
  EXPECT_EQ(fServer.GetMouseCapture(), 0u);
}

// Held as the events tell: a press handled while its release waits to be handled, in the window
// server's queue or in a modal loop's, is a click; a press alone is held until its release comes.
TEST_F(WindowsTest, APressIsHeldOnlyWhileNoReleaseOfItWaits) {
  SetUpScene();
  fRed->fAskHeld = true;
  const WindowID w = fWindow.GetNativeWindow();
  Click(fWindow, 50 + 15, 40 + 15);
  EXPECT_EQ(fLog, (std::vector<std::string>{"red enter", "red click 5,5 clicks 1", "not held", "red up 5,5 clicks 1"}));
  fLog.clear();
  fClock.AdvanceMilliseconds(1000);
  fServer.InjectMouseButton(w, 50 + 15, 40 + 15, kWSButtonLeft, true, 0);
  PumpUntilIdle();
  EXPECT_EQ(fLog, (std::vector<std::string>{"red click 5,5 clicks 1", "held"}));
  EXPECT_TRUE(VEventMgr::IsButtonStillDown(kWSButtonLeft));
  EXPECT_FALSE(VEventMgr::IsButtonStillDown(kWSButtonRight));
  fServer.InjectMouseButton(w, 50 + 15, 40 + 15, kWSButtonLeft, false, 0);
  EXPECT_FALSE(VEventMgr::IsButtonStillDown(kWSButtonLeft)) << "its release waits in the queue";
  EXPECT_TRUE(VEventMgr::IsButtonDown(kWSButtonLeft)) << "not handled yet";
  PumpUntilIdle();
  EXPECT_FALSE(VEventMgr::IsButtonStillDown(kWSButtonLeft));
  EXPECT_FALSE(VEventMgr::IsButtonDown(kWSButtonLeft));

  // Taken while a modal loop was parked, the click waits in the loop's queue: its press, handled
  // there, sees the release behind it.
  fLog.clear();
  fClock.AdvanceMilliseconds(1000);
  bool injected = false;
  VApplication::SetModalWaitHook([&](const sLONG&, sLONG, sLONG) {
    if (!injected) fServer.InjectClick(w, 50 + 15, 40 + 15, kWSButtonLeft, 1, 0);
    injected = true;
    while (VApplication::DispatchWindowEvents(0)) {
    }
    return VApplication::EModalWait::kWaited;
  });
  VApplication::RunModalLoop([&] { return fLog.size() >= 3; });
  VApplication::SetModalWaitHook(nullptr);
  EXPECT_EQ(fLog, (std::vector<std::string>{"red click 5,5 clicks 1", "not held", "red up 5,5 clicks 1"}));
}

TEST_F(WindowsTest, APressTakesOverACaptureLeftBehind) {
  SetUpScene();
  // Another window still holds the mouse, though nothing tracks it any more (the display ended
  // its grab without a word).
  VWindow other = VWindow::Create(EWindowKind::Document, VRect(500, 100, 100, 100), VString("other"));
  other.Show();
  PumpUntilIdle();
  fServer.CaptureMouse(other.GetNativeWindow());
  WSEvent e{};
  e.window = fWindow.GetNativeWindow();
  e.button = kWSButtonLeft;
  e.clickCount = 1;
  e.x = 50 + 15;
  e.y = 40 + 15;
  e.globalX = 100 + e.x;
  e.globalY = 100 + e.y;
  for (EWSEventType type : {EWSEventType::MouseDown, EWSEventType::MouseUp}) {
    e.type = type;
    VApplication::HandleWindowEvent(e);
    // The press takes the mouse, so that its release comes back here and gives it up.
    EXPECT_EQ(fServer.GetMouseCapture(), type == EWSEventType::MouseDown ? fWindow.GetNativeWindow() : 0u);
  }
  EXPECT_EQ(fLog, (std::vector<std::string>{"red click 5,5 clicks 1", "red up 5,5 clicks 1"}));
  other.Close();
}

TEST_F(WindowsTest, KeysGoToTheFocusAndUnhandledOnesUpTheParents) {
  SetUpScene();
  Type("a");  // no focus yet: the content view has no use for it
  EXPECT_TRUE(fLog.empty());
  Click(fWindow, 50 + 100 + 5, 40 + 60 + 5);
  EXPECT_TRUE(fBlue->IsFocused());
  fLog.clear();
  Type("é");
  fServer.InjectKey(kKeyEscape, 0);
  PumpUntilIdle();
  EXPECT_EQ(fLog, (std::vector<std::string>{"blue key 0 'é'", "panel key 27"}));
}

TEST_F(WindowsTest, ADispatcherSeesEventsFirst) {
  SetUpScene();
  struct Swallow : IEventDispatcher {
    std::vector<uLONG> kinds;
    bool DispatchEvent(VEvent* event) override {
      kinds.push_back(event->GetKind());
      return event->GetKind() == kEventMouseDown;  // mouse downs stop here
    }
  } dispatcher;
  VApplication::SetEventDispatcher(&dispatcher);
  Click(fWindow, 50 + 15, 40 + 15);
  EXPECT_EQ(dispatcher.kinds, (std::vector<uLONG>{kEventMouseMoved, kEventMouseDown, kEventMouseUp}));
  EXPECT_EQ(fLog, (std::vector<std::string>{"red enter", "red up 5,5 clicks 1"}));
}

TEST_F(WindowsTest, MessagesGoUpUntilOneHandlesThem) {
  SetUpScene();
  EXPECT_TRUE(fRed->Notify(700));
  EXPECT_FALSE(fRed->Notify(702));  // the panel, then the content view, pass
  EXPECT_EQ(fLog, (std::vector<std::string>{"panel message 700", "panel message 702"}));
}

TEST_F(WindowsTest, FramesAreFoundByName) {
  SetUpScene();
  VContentView* content = fWindow.GetContentView();
  EXPECT_EQ(content->FindFrameByName(VString("blue")), fBlue.Get());
  EXPECT_EQ(content->FindFrameByName(VString("panel")), fPanel.Get());
  EXPECT_EQ(content->FindFrameByName(VString("green")), nullptr);
  VRect r = fBlue->GetWindowBounds();
  EXPECT_EQ(r, VRect(150, 100, 50, 40));
}

TEST_F(WindowsTest, AHiddenOrRemovedFrameNoLongerTakesTheMouseOrTheFocus) {
  SetUpScene();
  Click(fWindow, 50 + 105, 40 + 65);
  ASSERT_TRUE(fBlue->IsFocused());
  fBlue->SetVisible(false);
  EXPECT_EQ(fWindow.GetFocusFrame(), nullptr);
  PumpUntilIdle();
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 50 + 105, 40 + 65, VColor(230, 230, 230));
  fLog.clear();
  Click(fWindow, 50 + 105, 40 + 65);
  EXPECT_EQ(fLog, (std::vector<std::string>{}));
  fRed->Destroy();
  EXPECT_EQ(fRed->GetParent(), nullptr);
  PumpUntilIdle();
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 65, 55, VColor(230, 230, 230));
}

TEST_F(WindowsTest, CloseRequestsGoToTheHandlerOrCloseTheWindow) {
  SetUpScene();
  int asked = 0;
  fWindow.SetCloseHandler([&asked](VWindow&) { ++asked; });
  fServer.InjectCloseRequest(fWindow.GetNativeWindow());
  PumpUntilIdle();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(fWindow.IsNull());
  fWindow.SetCloseHandler(nullptr);
  const WindowID native = fWindow.GetNativeWindow();
  fServer.InjectCloseRequest(native);
  PumpUntilIdle();
  EXPECT_TRUE(fWindow.IsNull());
  EXPECT_FALSE(fServer.IsWindow(native));
  EXPECT_EQ(fPanel->GetWindow().GetNativeWindow(), 0u);
  fPanel->Invalidate();  // a frame of a closed window does nothing
}

TEST_F(WindowsTest, AResizedWindowResizesItsContentAndPaintsTheNewPart) {
  SetUpScene();
  fWindow.SetBounds(VRect(100, 100, 400, 250));
  PumpUntilIdle();
  EXPECT_EQ(fWindow.GetContentView()->GetBounds(), VRect(0, 0, 400, 250));
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 390, 240, VColor(255, 255, 255));
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 65, 55, VColor(255, 0, 0));
}

TEST_F(WindowsTest, AViewWithABackBufferDrawsOnlyWhatItLacks) {
  SetUpScene();
  fPanel->SetBackBuffer(true);
  fWindow.Invalidate();
  PumpUntilIdle();
  const int panelDraws = fPanel->fDraws, redDraws = fRed->fDraws;
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 65, 55, VColor(255, 0, 0));
  // The window is drawn again, the buffer still holds the panel: it is copied, not drawn.
  fWindow.Invalidate();
  fWindow.GetBackSurface()->Clear(VColor(0, 0, 0));
  PumpUntilIdle();
  EXPECT_EQ(fPanel->fDraws, panelDraws);
  EXPECT_EQ(fRed->fDraws, redDraws);
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 65, 55, VColor(255, 0, 0));
  EXPECT_PIXEL(*fWindow.GetBackSurface(), 55, 45, VColor(230, 230, 230));
  // A child that changes is drawn again in the buffer.
  fRed->Invalidate();
  PumpUntilIdle();
  EXPECT_EQ(fRed->fDraws, redDraws + 1);
}

TEST_F(WindowsTest, MouseEventsKeepWhatTheToolboxAsksOfThem) {
  VRefPtr<VMouseEvent> e = VRefPtr<VMouseEvent>::Adopt(
      VMouseEvent::Create(kEventMouseDown, VPoint(3, 4), VMouseEvent::kRightButton, kWSModShift, 2));
  EXPECT_TRUE(e->IsRightButton());
  EXPECT_TRUE(e->IsDoubleClic());
  EXPECT_FALSE(e->IsTripleClic());
  EXPECT_TRUE(e->IsContextualMenuEvent());
  EXPECT_TRUE(e->IsShiftKeyDown());
  VRefPtr<VMouseEvent> up = VRefPtr<VMouseEvent>::Adopt(e->CloneAsMouseUp());
  EXPECT_EQ(up->GetKind(), kEventMouseUp);
  EXPECT_FALSE(up->IsContextualMenuEvent());
  EXPECT_EQ(up->GetPosition(), VPoint(3, 4));
  EXPECT_EQ(up->GetRefCount(), 1);
}

// A modal loop parked by the wait hook: what the scheduler's wait takes meanwhile is handed to the
// loop and handled by it once the hook returns, not where it was taken; a stop ends the loop
// with no answer, as when nobody is left to act.
class ModalWaitTest : public HeadlessWindowsTest {
 protected:
  ~ModalWaitTest() override { VApplication::SetModalWaitHook(nullptr); }
};

TEST_F(ModalWaitTest, EventsTakenWhileALoopIsParkedAreHandledByTheLoop) {
  VWindow window = OpenWindow(VRect(100, 100, 200, 100), "Modal");
  bool inScheduler = false, closed = false, closedInScheduler = false;
  window.SetCloseHandler([&](VWindow&) {
    closed = true;
    closedInScheduler = inScheduler;
  });
  sLONG parks = 0;
  bool handedOver = false, unhandledSeen = false;
  VApplication::SetModalWaitHook([&](const sLONG& deliveries, sLONG seen, sLONG) {
    ++parks;
    if (parks == 1) fServer.InjectCloseRequest(window.GetNativeWindow());
    // Another process's turn: the scheduler waits on the window server.
    inScheduler = true;
    while (VApplication::DispatchWindowEvents(0)) {
    }
    inScheduler = false;
    handedOver = handedOver || deliveries != seen;
    unhandledSeen = unhandledSeen || VApplication::HasUnhandledModalEvents();
    return VApplication::EModalWait::kWaited;
  });
  VApplication::RunModalLoop([&] { return closed || parks > 5; });
  EXPECT_TRUE(closed);
  EXPECT_FALSE(closedInScheduler);
  EXPECT_TRUE(handedOver);
  EXPECT_TRUE(unhandledSeen);
  EXPECT_EQ(parks, 1);
  EXPECT_FALSE(VApplication::HasUnhandledModalEvents());
  // No loop parked: the scheduler's wait handles the events itself.
  closed = false;
  fServer.InjectCloseRequest(window.GetNativeWindow());
  inScheduler = true;
  while (VApplication::DispatchWindowEvents(0)) {
  }
  inScheduler = false;
  EXPECT_TRUE(closed);
  EXPECT_TRUE(closedInScheduler);
}

TEST_F(ModalWaitTest, AStoppedLoopEndsUnansweredAndAHookThatDeclinesLeavesTheWaitToTheLoop) {
  VWindow window = OpenWindow(VRect(100, 100, 200, 100), "Modal");
  sLONG asked = 0;
  VApplication::SetModalWaitHook([&](const sLONG&, sLONG, sLONG) {
    ++asked;
    return VApplication::EModalWait::kStop;
  });
  EXPECT_FALSE(VApplication::RunModalWhileSomeoneActs([] { return false; }, [] { return true; }));
  EXPECT_EQ(asked, 1);
  // Declined: the loop waits on the window server itself and handles the close there.
  bool closed = false;
  window.SetCloseHandler([&](VWindow&) { closed = true; });
  VApplication::SetModalWaitHook([&](const sLONG&, sLONG, sLONG) {
    ++asked;
    fServer.InjectCloseRequest(window.GetNativeWindow());
    return VApplication::EModalWait::kWaitHere;
  });
  VApplication::RunModalLoop([&] { return closed; });
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace nexa

namespace nexa {

namespace {
VWindow gOtherTaskWindow;
sLONG MakeWindowInTask(VTask*) {
  gOtherTaskWindow = VWindow::Create(EWindowKind::Document, VRect(500, 100, 100, 100), VString("other task's"));
  return 0;
}
}  // namespace

// A modal window holds its own task's windows and those of a task held by every modal window,
// never another task's (a menu another process holds open under it still takes the click).
TEST_F(WindowsTest, AModalWindowHoldsItsOwnTaskAndTheTasksHeldByEveryModalWindow) {
  SetUpScene();
  auto* fiber = new VTask(nullptr, 0, eTaskStyleFiber, MakeWindowInTask);
  ASSERT_TRUE(fiber->Run());
  const VTaskID otherTask = fiber->GetID();
  ASSERT_EQ(gOtherTaskWindow.GetMakerTask(), otherTask);
  gOtherTaskWindow.Show();
  PumpUntilIdle();
  VWindow alert = VWindow::Create(EWindowKind::Dialog, VRect(200, 200, 100, 60), VString("alert"));
  const WindowID scene = fWindow.GetNativeWindow(), other = gOtherTaskWindow.GetNativeWindow();
  struct Case {
    bool held;
    bool sceneBehind, otherBehind;
  };
  for (const Case& c : {Case{false, true, false}, Case{true, true, true}}) {
    StModalWindow::SetHeldByEveryModalWindow(otherTask, c.held);
    {
      StModalWindow modal(alert.GetNativeWindow());
      EXPECT_EQ(StModalWindow::IsBehindModalWindow(scene), c.sceneBehind);
      EXPECT_EQ(StModalWindow::IsBehindModalWindow(other), c.otherBehind) << "held " << c.held;
      EXPECT_FALSE(StModalWindow::IsBehindModalWindow(alert.GetNativeWindow()));
    }
    EXPECT_FALSE(StModalWindow::IsBehindModalWindow(scene));
    EXPECT_FALSE(StModalWindow::IsBehindModalWindow(other));
  }
  StModalWindow::SetHeldByEveryModalWindow(otherTask, false);
  alert.Close();
  gOtherTaskWindow.Close();
  gOtherTaskWindow = VWindow();
  fiber->Release();
}

}  // namespace nexa
