#pragma once
// The window server without a display: windows live in the process, input is injected into its
// queue, and a wait with nothing queued advances the program's clock when that is a virtual one
// (tests), else sleeps until the time runs out or Wake is called.
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/winsys/VWindowServerBase.h"

namespace nexa {

class VHeadlessWindowServer : public VWindowServerBase {
 public:
  // The one screen's size.
  explicit VHeadlessWindowServer(sLONG screenWidth = 1920, sLONG screenHeight = 1080);
  ~VHeadlessWindowServer() override;

  EWindowServerKind GetKind() const override { return EWindowServerKind::Headless; }
  QZ_WINDOW_SERVER_WINDOW_OVERRIDES;
  void CaptureMouse(WindowID window) override { fCapture = window; }
  void ReleaseMouse() override { fCapture = 0; }
  VPoint GetPointerPosition() const override { return VPoint(fPointerX, fPointerY); }
  QZ_WINDOW_SERVER_CURSOR_OVERRIDES;
  void GetScreenBounds(std::vector<VRect>& out) const override;
  // Its screens take any depth of whole bytes or one bit, 32 at first.
  sLONG GetScreenDepth(size_t screen) const override;
  bool SetScreenDepth(size_t screen, sLONG depth) override;
  // More screens beside the first, in global coordinates.
  void SetOtherScreens(const std::vector<VRect>& screens);
  QZ_WINDOW_SERVER_INJECT_OVERRIDES;
  bool InjectComposition(const std::string& utf8, sLONG caret) override;
  bool InjectCloseRequest(WindowID window) override;

  // Another program's drag as it would come: enter with its items, move, leave or drop at a
  // window point. The answers are kept in order: "accept", "refuse", "dropped", "not dropped".
  bool InjectOutsideDrag(EWSEventType type, WindowID window, sLONG x, sLONG y,
                         const std::vector<WSClipboardItem>& items = {});
  void AnswerOutsideDrag(WindowID window, bool accepted, bool dropped) override;
  std::vector<std::string> TakeOutsideDragAnswers();

  // What Present showed, for tests: the rectangles of every call since the last look.
  void TakePresentedRects(std::vector<VRect>& out);
  ECursor GetCursor(WindowID window) const;
  // The drawn cursor the window shows; false while it shows one of the fixed shapes.
  bool GetCursorImage(WindowID window, WSCursorImage& out) const;
  // The input method's spot of the window; false when none was given.
  bool GetTextInputSpot(WindowID window, VPoint& out) const;
  // The compositions ended since the last look: "keep" or "cancel", in order.
  std::vector<std::string> TakeCompositionEnds();

 private:
  // The window that takes keys: the front visible document or dialog.
  WindowID FocusWindow() const;
  void SetActive(WindowID window);
  // A mouse event at a window point: to the captured window, else to the window under it.
  void PushMouse(EWSEventType type, WindowID window, sLONG x, sLONG y, sLONG button, uLONG modifiers);
  bool PushWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX, sLONG stepsY);
  WSEvent MakeEvent(EWSEventType type, WindowID window) const;

  sLONG fScreenWidth, fScreenHeight;
  std::vector<VRect> fOtherScreens;
  std::vector<sLONG> fScreenDepths = {32};
  sLONG fPointerX = 0, fPointerY = 0;
  WindowID fPointerWindow = 0;
  WindowID fActive = 0;
  std::vector<VRect> fPresented;
  std::vector<std::string> fDragAnswers;
  std::map<WindowID, WSCursorImage> fCursorImages;
  std::map<WindowID, VPoint> fInputSpots;
  std::vector<std::string> fCompositionEnds;
  std::mutex fWakeLock;
  std::condition_variable fWakeCondition;
  bool fWoken = false;
};

}  // namespace nexa
