#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VSystemDragAndDrop.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// A drop target that takes text dragged from this process, and writes down what it hears.
class Bin : public VUserFrame, public IDropable {
 public:
  Bin(const VRect& bounds, std::vector<std::string>* log) : VUserFrame(bounds), fLog(log) {}
  sLONG answer = kDragEffectCopy;  // what it answers while the drag passes

 protected:
  bool DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop* drag) override {
    return drag->GetScrap()->HasText() && drag->GetScrap()->SamePID();
  }
  void DoDragEnter(VMouseEvent* e, VSystemDragAndDrop*, sLONG&) override { Log("enter", e); }
  void DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG& out) override { out = answer; }
  void DoDragLeave(VMouseEvent* e, VSystemDragAndDrop*) override { Log("leave", e); }
  void DoReceiveDrag(VMouseEvent* e, VSystemDragAndDrop*, sLONG& out) override {
    VString text;
    VDragAndDrop::GetScrap()->GetText(text);
    Log(("drop '" + text.ToUTF8() + "'").c_str(), e);
    out = kDragEffectCopy;
  }

 private:
  void Log(const char* what, VMouseEvent* e) {
    fLog->push_back(std::string(what) + " at " + std::to_string(int(e->GetPosition().GetX())) + "," +
                    std::to_string(int(e->GetPosition().GetY())));
  }
  std::vector<std::string>* fLog;
};

// Starts a drag of a text, with a red square as its image, at each press.
class Source : public VUserFrame, public IDragSource {
 public:
  explicit Source(const VRect& bounds) : VUserFrame(bounds) {}
  bool DoMouseDown(const VPoint&, VMouseEvent* event) override {
    VRefPtr<VSystemDragAndDrop> drag = VRefPtr<VSystemDragAndDrop>::Adopt(new VSystemDragAndDrop());
    drag->GetScrap()->PutText(VString("hello"));
    for (size_t i = 0; i < files.size(); ++i)
      i == 0 ? drag->GetScrap()->PutFilePath(VFilePath(files[i])) : drag->GetScrap()->AppendFilePath(VFilePath(files[i]));
    VRefPtr<VDrawSurface> image = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(20, 20));
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(image.Get()));
    gc->BeginUsingContext();
    gc->SetFillColor(VColor(255, 0, 0));
    gc->FillRect(VRect(0, 0, 20, 20));
    gc->EndUsingContext();
    drag->SetDragImage(image.Get(), VPoint(10, 10));
    current = drag.Get();
    result = drag->DoDragDrop(event, kDragEffectCopy | kDragEffectMove, this);
    current = nullptr;
    return true;
  }
  void DoDragEnded(VSystemDragAndDrop*, sLONG effect) override { ended.push_back(effect); }
  VSystemDragAndDrop* current = nullptr;
  sLONG result = -1;
  std::vector<sLONG> ended;
  std::vector<VString> files;  // dragged with the text
};

// Window A at 100,100 with the source; window B at 600,100 with the bin at 50,50 (100 x 100).
class DragAndDropTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    fA = OpenWindow(VRect(100, 100, 300, 200), "A");
    fB = OpenWindow(VRect(600, 100, 300, 200), "B");
    fSource = VRefPtr<Source>::Adopt(new Source(VRect(10, 10, 50, 50)));
    fBin = VRefPtr<Bin>::Adopt(new Bin(VRect(50, 50, 100, 100), &fLog));
    fA.GetContentView()->AddChild(fSource.Get());
    fB.GetContentView()->AddChild(fBin.Get());
    PumpUntilIdle();
  }
  // The drag starts at a press on the source; then the user's moves (global points), what
  // else the user does, and the release.
  void Drag(std::vector<VPoint> moves, bool release = true, std::function<void()> then = nullptr) {
    for (const VPoint& p : moves)
      fUser.Then([this, p] {
        fServer.InjectMouseMove(fA.GetNativeWindow(), sLONG(p.GetX() - 100), sLONG(p.GetY() - 100));
      });
    if (then) fUser.Then(std::move(then));
    if (release) {
      const VPoint last = moves.back();
      fUser.Then([this, last] {
        fServer.InjectMouseButton(fA.GetNativeWindow(), sLONG(last.GetX() - 100), sLONG(last.GetY() - 100), kWSButtonLeft,
                                  false, 0);
      });
    }
    fServer.InjectMouseButton(fA.GetNativeWindow(), 20, 20, kWSButtonLeft, true, 0);
    PumpUntilIdle();
  }

  QueuedUserActions fUser;
  VWindow fA, fB;
  VRefPtr<Source> fSource;
  VRefPtr<Bin> fBin;
  std::vector<std::string> fLog;
};

TEST_F(DragAndDropTest, ATextDraggedToAnotherWindowIsDroppedOnTheFrameThere) {
  VRect image;
  VScrap* during = nullptr;
  fUser.Then([&] {
    image = fSource->current->GetImageWindow().GetBounds();
    during = VDragAndDrop::GetScrap();
  });
  Drag({VPoint(300, 150), VPoint(700, 200), VPoint(710, 210)});
  EXPECT_EQ(image, VRect(110, 110, 20, 20)) << "the image's hot spot under the mouse";
  EXPECT_NE(during, nullptr);
  EXPECT_EQ(VDragAndDrop::GetScrap(), nullptr) << "the drag's scrap is gone with it";
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 100,100", "drop 'hello' at 110,110"}));
  EXPECT_EQ(fSource->result, kDragEffectCopy);
  EXPECT_EQ(fSource->ended, std::vector<sLONG>{kDragEffectCopy});
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  EXPECT_EQ(windows.size(), 2u) << "the image window closed";
  EXPECT_EQ(VApplication::GetEventDispatcher(), nullptr);
}

TEST_F(DragAndDropTest, TheImageFollowsTheMouseAndEscapeCancels) {
  VRect image;
  VColor pixel;
  Drag({VPoint(700, 200)}, false, [&] {
    VWindow w = fSource->current->GetImageWindow();
    image = w.GetBounds();
    pixel = w.GetBackSurface()->GetPixelColor(5, 5);
    fServer.InjectKey(kKeyEscape, 0);
  });
  EXPECT_EQ(image, VRect(690, 190, 20, 20));
  EXPECT_EQ(pixel, VColor(255, 0, 0));
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 100,100", "leave at 100,100"}));
  EXPECT_EQ(fSource->result, kDragEffectNone);
}

TEST_F(DragAndDropTest, ARefusingTargetOrNoTargetGetsNoDrop) {
  fBin->answer = kDragEffectNone;
  Drag({VPoint(700, 200)});
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 100,100", "leave at 100,100"}));
  EXPECT_EQ(fSource->result, kDragEffectNone);
  // An effect the drag does not allow is as good as a refusal.
  fLog.clear();
  fBin->answer = kDragEffectLink;
  Drag({VPoint(700, 200)});
  EXPECT_EQ(fSource->result, kDragEffectNone);
  // Dropped outside any target; a disabled target takes nothing.
  fLog.clear();
  fBin->answer = kDragEffectCopy;
  Drag({VPoint(620, 120)});
  EXPECT_TRUE(fLog.empty());
  fBin->SetEnabled(false);
  Drag({VPoint(700, 200)});
  EXPECT_TRUE(fLog.empty());
  EXPECT_EQ(fSource->ended, (std::vector<sLONG>(4, kDragEffectNone)));
}

TEST_F(DragAndDropTest, MovingOffTheTargetLeavesItAndAWindowLocatorChoosesTheTarget) {
  Drag({VPoint(700, 200), VPoint(620, 120), VPoint(700, 200), VPoint(720, 200)}, true);
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 100,100", "leave at 20,20", "enter at 100,100",
                                            "drop 'hello' at 120,100"}));
  struct Locator : IDropableLocator {
    IDropable* LocateDropable(const VPoint& global) override {
      asked.push_back(global);
      return bin;
    }
    IDropable* bin = nullptr;
    std::vector<VPoint> asked;
  };
  VRefPtr<Locator> locator = VRefPtr<Locator>::Adopt(new Locator());
  locator->bin = fBin.Get();
  IDropableLocator::Register(fB, locator.Get());
  fLog.clear();
  Drag({VPoint(610, 110)});  // outside the bin's frame: the locator answers it anyway
  IDropableLocator::Unregister(fB);
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 10,10", "drop 'hello' at 10,10"}));
  EXPECT_FALSE(locator->asked.empty());
  EXPECT_EQ(IDropableLocator::GetLocator(fB), nullptr);
}

// A window's locator goes with the window: a later window given the same number (another window
// server's, or one that reuses numbers) finds none, and what the old one pointed to is let go.
TEST(DropLocators, AClosedWindowsLocatorGoesWithIt) {
  struct Locator : IDropableLocator {
    IDropable* LocateDropable(const VPoint&) override { return nullptr; }
  };
  VRefPtr<Locator> locator = VRefPtr<Locator>::Adopt(new Locator());
  IWindowServer* before = GetWindowServer();
  VHeadlessWindowServer first, second;
  SetWindowServer(&first);
  VWindow window = VWindow::Create(EWindowKind::Document, VRect(10, 10, 100, 100), VString("First"));
  const WindowID number = window.GetNativeWindow();
  IDropableLocator::Register(window, locator.Get());
  ASSERT_EQ(IDropableLocator::GetLocator(window), locator.Get());
  window.Close();
  SetWindowServer(&second);
  VWindow again = VWindow::Create(EWindowKind::Document, VRect(10, 10, 100, 100), VString("Second"));
  ASSERT_EQ(again.GetNativeWindow(), number);
  EXPECT_EQ(IDropableLocator::GetLocator(again), nullptr);
  EXPECT_EQ(locator->GetRefCount(), 1);
  again.Close();
  SetWindowServer(before);
}

TEST(DragGesture, TheMouseMustMoveAFewPixels) {
  struct Case {
    VPoint now;
    bool drag;
  } cases[] = {{VPoint(10, 10), false}, {VPoint(13, 13), false}, {VPoint(14, 10), true}, {VPoint(10, 6), true}};
  for (const Case& c : cases)
    EXPECT_EQ(VSystemDragAndDrop::IsDragGesture(VPoint(10, 10), c.now), c.drag) << c.now.GetX() << "," << c.now.GetY();
}

TEST(PrivateScrap, TheProcessMarkAndTheScrapsApart) {
  VRefPtr<VScrap> mine = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  EXPECT_FALSE(mine->SamePID());
  ASSERT_TRUE(mine->PutPID());
  EXPECT_TRUE(mine->SamePID());
  // The mark of another process.
  const sLONG other = 1;
  mine->PutData(VScrapKindManager::Get()->GetCode(VString("dyn.private.qz.scrap.pid")), &other, sizeof other);
  EXPECT_FALSE(mine->SamePID());
  mine->PutText(VString("private"));
  VString text;
  EXPECT_FALSE(VScrap::GetPublicScrap()->GetText(text) && text.ToUTF8() == "private") << "the clipboard is not touched";
}

}  // namespace
}  // namespace nexa

namespace nexa {
namespace {

// Takes texts and files from anyone, and writes down what it gets.
class OpenBin : public VUserFrame, public IDropable {
 public:
  explicit OpenBin(const VRect& bounds) : VUserFrame(bounds) {}
  std::vector<std::string> got;

 protected:
  bool DoCanAcceptDrag(VMouseEvent*, VSystemDragAndDrop* drag) override {
    return drag->GetScrap()->HasText() || drag->GetScrap()->HasFilePaths();
  }
  void DoDragOver(VMouseEvent*, VSystemDragAndDrop*, sLONG& out) override { out = kDragEffectCopy; }
  void DoReceiveDrag(VMouseEvent* e, VSystemDragAndDrop*, sLONG& out) override {
    VScrap* scrap = VDragAndDrop::GetScrap();
    VString text;
    if (scrap->GetText(text)) got.push_back("text '" + text.ToUTF8() + "'");
    for (sLONG i = 1; i <= scrap->CountFilePaths(); ++i) {
      VFilePath path;
      scrap->GetFilePath(i, path);
      got.push_back("file " + path.GetPath().ToUTF8());
    }
    got.push_back("at " + std::to_string(int(e->GetPosition().GetX())) + "," + std::to_string(int(e->GetPosition().GetY())));
    out = kDragEffectCopy;
  }
};

WSClipboardItem Item(const char* mime, const std::string& text) { return {mime, std::vector<uint8_t>(text.begin(), text.end())}; }

// Window W at 100,100: the open bin at 10,10 (100 x 100), the same-process bin at 150,10.
class OutsideDragTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    fWindow = OpenWindow(VRect(100, 100, 300, 200), "W");
    fOpen = VRefPtr<OpenBin>::Adopt(new OpenBin(VRect(10, 10, 100, 100)));
    fOwn = VRefPtr<Bin>::Adopt(new Bin(VRect(150, 10, 100, 100), &fLog));
    fWindow.GetContentView()->AddChild(fOpen.Get());
    fWindow.GetContentView()->AddChild(fOwn.Get());
  }
  void Drag(EWSEventType type, sLONG x, sLONG y, std::vector<WSClipboardItem> items = {}) {
    fServer.InjectOutsideDrag(type, fWindow.GetNativeWindow(), x, y, items);
    PumpUntilIdle();
  }
  VWindow fWindow;
  VRefPtr<OpenBin> fOpen;
  VRefPtr<Bin> fOwn;
  std::vector<std::string> fLog;
};

TEST_F(OutsideDragTest, AnotherProgramsTextAndFilesDropOnATargetThatTakesThem) {
  Drag(EWSEventType::OutsideDragEnter, 170, 20,
       {Item("text/plain;charset=utf-8", "café €"), Item("text/uri-list", "# a comment\r\nfile:///tmp/a%20b.txt\r\nhttp://x/y\r\nfile://localhost/etc/hosts\r\n")});
  Drag(EWSEventType::OutsideDragOver, 180, 30);  // still over the bin that wants this process's drags
  Drag(EWSEventType::OutsideDragOver, 40, 50);
  EXPECT_NE(VSystemDragAndDrop::GetOutsideDrag(), nullptr);
  Drag(EWSEventType::OutsideDrop, 45, 55);
  EXPECT_EQ(fServer.TakeOutsideDragAnswers(), (std::vector<std::string>{"refuse", "refuse", "accept", "dropped"}));
  EXPECT_EQ(fOpen->got, (std::vector<std::string>{"text 'café €'", "file /tmp/a b.txt", "file /etc/hosts", "at 45,55"}));
  EXPECT_TRUE(fLog.empty()) << "another program's drag is not this process's";
  EXPECT_EQ(VSystemDragAndDrop::GetOutsideDrag(), nullptr);
  EXPECT_EQ(VDragAndDrop::GetScrap(), nullptr);
}

TEST_F(OutsideDragTest, ADropOutsideAnyTargetOrAfterALeaveIsRefused) {
  Drag(EWSEventType::OutsideDragEnter, 40, 50, {Item("text/plain;charset=utf-8", "x")});
  Drag(EWSEventType::OutsideDragLeave, 40, 50);
  Drag(EWSEventType::OutsideDrop, 40, 50);  // its enter is gone
  Drag(EWSEventType::OutsideDragEnter, 280, 190, {Item("image/png", "not text")});
  Drag(EWSEventType::OutsideDrop, 40, 50);  // nothing the bin takes
  EXPECT_EQ(fServer.TakeOutsideDragAnswers(), (std::vector<std::string>{"accept", "not dropped", "refuse", "not dropped"}));
  EXPECT_TRUE(fOpen->got.empty());
}


// The window server as the program sees it with another program's window right of x = 1000
// that takes drops: what the drag tells it is written down.
class ServerWithAnotherProgram : public VHeadlessWindowServer {
 public:
  std::vector<std::string> calls;
  bool taker = true;  // the other program takes the drop
  bool BeginDragOut(WindowID, const std::vector<WSClipboardItem>& items) override {
    std::string what = "offer";
    for (const WSClipboardItem& item : items) what += " " + item.mimeType + "=" + std::string(item.data.begin(), item.data.end());
    calls.push_back(what);
    return true;
  }
  bool MoveDragOut(sLONG x, sLONG y) override {
    if (x < 1000) return false;
    calls.push_back("over at " + std::to_string(x) + "," + std::to_string(y));
    return true;
  }
  bool EndDragOut(bool drop) override {
    calls.push_back(drop ? "drop" : "withdraw");
    return drop && taker;
  }
};

class DragOutTest : public DragAndDropTest {
 protected:
  DragOutTest() { SetWindowServer(&fOther); }
  ~DragOutTest() override {
    VWindowMgr::Get()->CloseAll();
    SetWindowServer(&fServer);
  }
  void SetUp() override {
    fA = OpenWindow(VRect(100, 100, 300, 200), "A");
    fSource = VRefPtr<Source>::Adopt(new Source(VRect(10, 10, 50, 50)));
    fA.GetContentView()->AddChild(fSource.Get());
    PumpUntilIdle();
  }
  // Moves (global) then the release at the last, or Escape.
  void DragOut(std::vector<VPoint> moves, bool escape) {
    for (const VPoint& p : moves)
      fUser.Then([this, p] { fOther.InjectMouseMove(fA.GetNativeWindow(), sLONG(p.GetX() - 100), sLONG(p.GetY() - 100)); });
    const VPoint last = moves.back();
    fUser.Then([this, last, escape] {
      if (escape)
        fOther.InjectKey(kKeyEscape, 0);
      else
        fOther.InjectMouseButton(fA.GetNativeWindow(), sLONG(last.GetX() - 100), sLONG(last.GetY() - 100), kWSButtonLeft, false, 0);
    });
    fOther.InjectMouseButton(fA.GetNativeWindow(), 20, 20, kWSButtonLeft, true, 0);
    PumpUntilIdle();
  }
  ServerWithAnotherProgram fOther;
};

TEST_F(DragOutTest, ADragLeavingOurWindowsIsOfferedToAnotherProgramAndDroppedThere) {
  struct Case {
    bool taker, escape;
    sLONG result;
    std::vector<std::string> calls;
  } cases[] = {
      {true, false, kDragEffectCopy, {"offer text/plain;charset=utf-8=hello", "over at 1100,150", "over at 1100,150", "drop"}},
      {false, false, kDragEffectNone, {"offer text/plain;charset=utf-8=hello", "over at 1100,150", "over at 1100,150", "drop"}},
      {true, true, kDragEffectNone, {"offer text/plain;charset=utf-8=hello", "over at 1100,150", "withdraw"}},
  };
  for (const Case& c : cases) {
    fOther.calls.clear();
    fOther.taker = c.taker;
    fSource->ended.clear();
    // Within our window first: nothing is offered yet.
    DragOut({VPoint(150, 150), VPoint(1100, 150)}, c.escape);
    EXPECT_EQ(fOther.calls, c.calls);
    EXPECT_EQ(fSource->result, c.result);
    EXPECT_EQ(fSource->ended, std::vector<sLONG>{c.result});
  }
}

TEST_F(DragOutTest, BackOverOurWindowsTheOtherProgramHearsItLeftAndOurDropHappens) {
  fB = OpenWindow(VRect(600, 100, 300, 200), "B");
  fBin = VRefPtr<Bin>::Adopt(new Bin(VRect(50, 50, 100, 100), &fLog));
  fB.GetContentView()->AddChild(fBin.Get());
  PumpUntilIdle();
  DragOut({VPoint(1100, 150), VPoint(700, 200)}, false);
  // Over our bin the other program's answer no longer counts: only the withdrawal at the end.
  EXPECT_EQ(fOther.calls, (std::vector<std::string>{"offer text/plain;charset=utf-8=hello", "over at 1100,150", "withdraw"}));
  EXPECT_EQ(fLog, (std::vector<std::string>{"enter at 100,100", "drop 'hello' at 100,100"}));
  EXPECT_EQ(fSource->result, kDragEffectCopy);
}

// Every file dragged goes to the other program, the first and the last included.
TEST_F(DragOutTest, DraggedFilesAreOfferedAsAURIListOfEveryFile) {
  fSource->files = {VString("/tmp/a b.txt"), VString("/tmp/c.txt")};
  DragOut({VPoint(150, 150), VPoint(1100, 150)}, false);
  ASSERT_FALSE(fOther.calls.empty());
  EXPECT_EQ(fOther.calls[0],
            "offer text/plain;charset=utf-8=hello text/uri-list=file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n");
  fSource->files = {VString("/tmp/only.txt")};
  fOther.calls.clear();
  DragOut({VPoint(150, 150), VPoint(1100, 150)}, false);
  ASSERT_FALSE(fOther.calls.empty());
  EXPECT_EQ(fOther.calls[0], "offer text/plain;charset=utf-8=hello text/uri-list=file:///tmp/only.txt\r\n");
}

}  // namespace
}  // namespace nexa
