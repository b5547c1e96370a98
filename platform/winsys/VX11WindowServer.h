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
  WindowID CreateWindow(EWindowKind kind, const VRect& bounds, const VString& title, WindowID parent) override;
  void DestroyWindow(WindowID window) override;
  void ShowWindow(WindowID window, bool show) override;
  void SetWindowBounds(WindowID window, const VRect& bounds) override;
  void SetWindowTitle(WindowID window, const VString& title) override;
  void RaiseWindow(WindowID window) override;
  sLONG Present(WindowID window) override;
  bool WaitEvent(WSEvent& out, sLONG timeoutMs) override;
  void Wake() override;
  bool HasPendingEvents() override;
  void Sync() override;
  void Bell() override;
  void CaptureMouse(WindowID window) override;
  void ReleaseMouse() override;
  VPoint GetPointerPosition() const override;
  void SetCursor(WindowID window, ECursor cursor) override;
  void SetCursorImage(WindowID window, const WSCursorImage& image) override;
  void SetTextInputSpot(WindowID window, sLONG x, sLONG y) override;
  void EndComposition(WindowID window, bool keep) override;
  void GetScreenBounds(std::vector<VRect>& out) const override;
  // Every monitor shows the X screen's root depth, which a client cannot change.
  sLONG GetScreenDepth(size_t screen) const override;
  bool GetInputState(WSInputState& out) const override;
  uLONG TakeButtonsPressed(uLONG buttons) override;
  bool IsButtonReleaseQueued(uLONG buttons) override;
  bool IsWindowMinimised(WindowID window) const override;
  bool SetClipboard(const std::vector<WSClipboardItem>& items) override;
  bool GetClipboard(const std::string& mimeType, std::vector<uint8_t>& out) override;
  void GetClipboardTypes(std::vector<std::string>& out) override;
  bool InjectMouseMove(WindowID window, sLONG x, sLONG y) override;
  bool InjectMouseButton(WindowID window, sLONG x, sLONG y, sLONG button, bool down, uLONG modifiers) override;
  bool InjectWheel(WindowID window, sLONG x, sLONG y, sLONG stepsY) override;
  bool InjectHorizontalWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX) override;
  bool InjectKey(uLONG keyCode, uLONG modifiers) override;
  bool InjectText(const std::string& utf8) override;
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
