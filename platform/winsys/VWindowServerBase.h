#pragma once
// What both backends keep alike: the window records with their back surfaces, the stacking
// order, the event queue, click counting and the clipboard the program owns.
#include <deque>
#include <map>

#include "platform/winsys/WindowServer.h"

namespace nexa {

// What each backend does to its windows and its event queue, declared at once in its class.
#define QZ_WINDOW_SERVER_WINDOW_OVERRIDES                                                                       \
  WindowID CreateWindow(EWindowKind kind, const VRect& bounds, const VString& title, WindowID parent) override; \
  void DestroyWindow(WindowID window) override;                                                                 \
  void ShowWindow(WindowID window, bool show) override;                                                         \
  void SetWindowBounds(WindowID window, const VRect& bounds) override;                                          \
  void SetWindowTitle(WindowID window, const VString& title) override;                                          \
  void RaiseWindow(WindowID window) override;                                                                   \
  sLONG Present(WindowID window) override;                                                                      \
  bool WaitEvent(WSEvent& out, sLONG timeoutMs) override;                                                       \
  void Wake() override

// The cursor and the input method's spot and composition of a backend's windows.
#define QZ_WINDOW_SERVER_CURSOR_OVERRIDES                                    \
  void SetCursor(WindowID window, ECursor cursor) override;                  \
  void SetCursorImage(WindowID window, const WSCursorImage& image) override; \
  void SetTextInputSpot(WindowID window, sLONG x, sLONG y) override;         \
  void EndComposition(WindowID window, bool keep) override

// The clipboard of a backend, and the input it takes as if a user gave it (tests, scripts).
#define QZ_WINDOW_SERVER_INJECT_OVERRIDES                                                                       \
  bool SetClipboard(const std::vector<WSClipboardItem>& items) override;                                        \
  bool GetClipboard(const std::string& mimeType, std::vector<uint8_t>& out) override;                           \
  void GetClipboardTypes(std::vector<std::string>& out) override;                                               \
  bool InjectMouseMove(WindowID window, sLONG x, sLONG y) override;                                             \
  bool InjectMouseButton(WindowID window, sLONG x, sLONG y, sLONG button, bool down, uLONG modifiers) override; \
  bool InjectWheel(WindowID window, sLONG x, sLONG y, sLONG stepsY) override;                                   \
  bool InjectHorizontalWheel(WindowID window, sLONG x, sLONG y, sLONG stepsX) override;                         \
  bool InjectKey(uLONG keyCode, uLONG modifiers) override;                                                      \
  bool InjectText(const std::string& utf8) override

class VWindowServerBase : public IWindowServer {
 public:
  ~VWindowServerBase() override;

  bool IsWindow(WindowID window) const override { return Find(window) != nullptr; }
  bool IsWindowVisible(WindowID window) const override;
  VRect GetWindowBounds(WindowID window) const override;
  VString GetWindowTitle(WindowID window) const override;
  EWindowKind GetWindowKind(WindowID window) const override;
  WindowID GetParentWindow(WindowID window) const override;
  void GetWindowsFrontToBack(std::vector<WindowID>& out) const override;
  VDrawSurface* GetBackSurface(WindowID window) const override;
  WindowID GetMouseCapture() const override { return fCapture; }
  bool HasPendingEvents() override { return !fQueue.empty(); }
  uLONG TakeButtonsPressed(uLONG buttons) override;
  bool IsButtonReleaseQueued(uLONG buttons) override;

  // The double-click time and the distance a second click may stray from the first.
  static constexpr uLONG8 kDoubleClickMs = 500;
  static constexpr sLONG kDoubleClickSlop = 4;

 protected:
  struct WindowRecord {
    WindowID id = 0;
    EWindowKind kind = EWindowKind::Document;
    WindowID parent = 0;
    VRect bounds;
    VString title;
    bool visible = false;
    ECursor cursor = ECursor::Arrow;
    VRefPtr<VDrawSurface> surface;
    uLONG8 native = 0;  // the backend's own handle
  };

  // A new record (surface white, hidden) put in front of the others; null when the size is not one
  // a surface can have.
  WindowRecord* NewRecord(EWindowKind kind, const VRect& bounds, const VString& title, WindowID parent);
  void DeleteRecord(WindowID window);
  WindowRecord* Find(WindowID window) const;
  WindowRecord* FindByNative(uLONG8 native) const;
  void MoveToFront(WindowID window);
  // A new surface of the size, the old pixels kept where they fit; false when the size cannot be.
  bool ResizeSurface(WindowRecord& record, sLONG width, sLONG height);
  // New bounds (whole pixels); a change of size replaces the surface and queues Resized. False,
  // nothing changed, when the size cannot be.
  bool ApplyBounds(WindowRecord& record, const VRect& bounds);
  // The front visible window holding a global point (0 when none).
  WindowID WindowAtPoint(sLONG globalX, sLONG globalY) const;
  // Queues an event, counting clicks for mouse downs and ups.
  void PushEvent(WSEvent event);
  bool PopEvent(WSEvent& out);

  std::map<WindowID, std::unique_ptr<WindowRecord>> fWindows;
  std::vector<WindowID> fStack;  // front first
  std::deque<WSEvent> fQueue;
  WindowID fCapture = 0;
  std::vector<WSClipboardItem> fClipboard;  // what the program put on the clipboard

 private:
  WindowID fNextID = 1;
  // The last mouse down, for click counting.
  WindowID fLastDownWindow = 0;
  sLONG fLastDownButton = 0, fLastDownX = 0, fLastDownY = 0, fLastClickCount = 0;
  uLONG8 fLastDownTime = 0;
  uLONG fPressedSinceAsked = 0;  // bits kWSButton..., set by each mouse down queued
};

}  // namespace nexa
