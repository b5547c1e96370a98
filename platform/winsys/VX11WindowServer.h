#pragma once
// The window server on an X display (Xlib). It never draws through X: Present copies the
// damaged rectangles of a window's back surface with XPutImage, and an exposed part is copied
// again from the surface. The CLIPBOARD selection is the clipboard; injected input goes through
// the XTEST extension, so it comes back as real X events.
#include <functional>
#include <memory>

#include "platform/winsys/VWindowServerBase.h"

namespace nexa {

class VX11WindowServer : public VWindowServerBase {
 public:
  // Null, with the reason, when the display does not open or cannot show our pixels (it needs a
  // 24- or 32-bit TrueColor visual). An empty name is DISPLAY.
  static std::unique_ptr<VX11WindowServer> Open(const std::string& displayName, std::string* outProblem);
  ~VX11WindowServer() override;

  EWindowServerKind GetKind() const override { return EWindowServerKind::X11; }
  QZ_WINDOW_SERVER_WINDOW_OVERRIDES;
  bool HasPendingEvents() override;
  void Sync() override;
  void Bell() override;
  void CaptureMouse(WindowID window) override;
  void ReleaseMouse() override;
  VPoint GetPointerPosition() const override;
  QZ_WINDOW_SERVER_CURSOR_OVERRIDES;
  void GetScreenBounds(std::vector<VRect>& out) const override;
  // Every monitor shows the X screen's root depth, which a client cannot change.
  sLONG GetScreenDepth(size_t screen) const override;
  bool GetInputState(WSInputState& out) const override;
  uLONG TakeButtonsPressed(uLONG buttons) override;
  bool IsButtonReleaseQueued(uLONG buttons) override;
  bool IsWindowMinimised(WindowID window) const override;
  QZ_WINDOW_SERVER_INJECT_OVERRIDES;
  bool PrepareKeyboardFor(WindowID window) override;
  bool InjectCloseRequest(WindowID window) override;

  // Reads back what the display shows of a window's content (XGetImage) into a new surface.
  VDrawSurface* CaptureWindowPixels(WindowID window);
  // The X window of a window, for tests that drive it from outside.
  uLONG8 GetNativeWindow(WindowID window) const;
  // Handles what the display sent until it has nothing more (for tests and waits for outside
  // clients: a clipboard request is answered here).
  void ProcessPendingXEvents();
  // Waits until the window is shown on the display (mapped), at most timeoutMs.
  bool WaitUntilMapped(WindowID window, sLONG timeoutMs);

 public:
  void AnswerOutsideDrag(WindowID window, bool accepted, bool dropped) override;
  bool BeginDragOut(WindowID from, const std::vector<WSClipboardItem>& items) override;
  bool MoveDragOut(sLONG globalX, sLONG globalY) override;
  bool IsDragOutAccepted() override;
  bool EndDragOut(bool drop) override;

 private:
  struct Impl;
  explicit VX11WindowServer(std::unique_ptr<Impl> impl);
  void HandleXEvent(void* xevent);
  void PutRects(WindowRecord& record, const std::vector<VRect>& rects);
  bool SendInputEvents(WindowID window, sLONG x, sLONG y);
  bool InjectWheelButton(WindowID window, sLONG x, sLONG y, unsigned button, sLONG count);
  // Asks the clipboard's owner for a target (an X atom); true when it was put in our property.
  bool ConvertClipboard(uLONG8 target);
  // Another program's drag (XDND): its messages, and the data it offers, read at its first move.
  void HandleDndMessage(void* xclient);
  bool FetchDndData(uLONG8 target, std::vector<uint8_t>& out);
  // Our drag out: the answers of the window under it, the other program's window under a point.
  bool HandleDragOutMessage(void* xclient);
  uLONG8 FindDragOutTarget(sLONG globalX, sLONG globalY, sLONG& outVersion);
  void SendDragOutMessage(const char* type, long l1, long l2, long l3, long l4);
  // Handles the display's events until done() or the time is up.
  bool PumpUntil(const std::function<bool()>& done, sLONG timeoutMs);

  std::unique_ptr<Impl> fImpl;
};

}  // namespace nexa
