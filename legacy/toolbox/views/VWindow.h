#pragma once
// The root view of a frame tree, bound to one toolbox window of the compatibility layer and
// through it to a native window. It creates that window or wraps one that exists, keeps
// geometry, title, visibility and activation in step, lends the window's painter, owns its
// focus manager, answers the notifications frames send up and passes the rest to a supervisor
// or a handler. A process-wide list holds, per native window, the newest wrapper of it.
#include "legacy/toolbox/views/VView.h"

namespace vuzorere {
struct EventRecord;
struct WindowRecord;
struct NativeWindow;
}  // namespace vuzorere

namespace win32 {
struct DeviceContext;
using HDC = DeviceContext*;
}  // namespace win32

namespace oldbox {

class VCommand;
class VFocusMgr;
class VShortcut;
class VScreenPainter;

class VWindowHandler {
 public:
  virtual ~VWindowHandler() = default;
  virtual void Attach(class VWindow* window) { (void)window; }
  virtual void Detach(class VWindow* window) { (void)window; }
  virtual VCommand* FindCommand(sLONG number) { (void)number; return nullptr; }
  virtual VShortcut* FindShortcut(sLONG number) { (void)number; return nullptr; }
  virtual intptr_t HandleNotify(VFrame* sender, sLONG message, void* data) {
    (void)sender, (void)message, (void)data;
    return 0;
  }
};

class VWindow : public VView {
 public:
  // Wraps a toolbox window that exists (left alone at the end).
  VWindow(VFrame* supervisor, vuzorere::WindowRecord* toolboxWindow);
  // Creates (and owns) a toolbox window of the kind, off screen until placed and shown.
  VWindow(VWindowHandler* handler, sWORD kind, bool grow, bool zoom, bool closeBox);
  VWindow(VFrame* supervisor, sWORD kind, bool grow, bool zoom, bool closeBox);
  ~VWindow() override;

  void SetPosition(sLONG x, sLONG y, sLONG mode) override;
  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void UpdateGlobalPosition(bool ignored) override;
  void GetScreenPosition(sLONG& x, sLONG& y) const override {
    x = fX;
    y = fY;
  }
  void Draw(VPainter&) override {}
  void InvalidateRect(sLONG, sLONG, sLONG, sLONG, sLONG) override {}
  void Invalidate(sLONG) override {}
  void SetTitle(const VString& title) override;
  VString* GetTitle() override;
  void SetVisible(bool flag) override;
  bool IsActive() const override;
  sLONG KeyDown(VKeySwitch& key) override;
  void LoseFocus(VFrame* newFocus) override;
  void TakeFocus() override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  // The supervisor's, else the handler's.
  VCommand* FindCommand(sLONG number) override;
  VShortcut* FindShortcut(sLONG number) override;
  VFrame* FindFrameAt(sLONG x, sLONG y) override;
  VWindow* GetWindowFrame() override { return this; }
  void SetEnabled(bool flag) override;
  VFocusMgr* GetFocusManager() override { return fFocusManager; }
  void Close() override;
  void IdleAll(bool mouseDown) override;
  bool DispatchClick(VClic& click) override;
  void DispatchWheel(VClic& click) override;
  VPainter* GetPainter() override;
  void ReleasePainter() override;
  void* GetPort() override;
  void* GetNativeWindow() override;
  bool IsWindow() const override { return true; }
  bool IsWindowActive() const { return fFocused; }

  virtual void ToggleZoom();
  // The window server asks to close the window: true when the window answered it itself; false
  // lets the window server close it.
  virtual bool CloseRequested() { return false; }
  virtual void TrackMouseOver(VClic& click);
  virtual void SetFocusManager(VFocusMgr* manager);
  // The 16 x 16 size box held at a screen point: the window follows the pointer's move when the
  // button is released.
  void TrackSizeBox(sLONG startX, sLONG startY);
  // The window dragged by its drag area while the button is held: activated first unless Control
  // is held, then moved by the pointer's move at the release, unless the release lies off every
  // screen. The window server draws nothing meanwhile: the window moves once, at the end.
  static void DragWindow(VWindow* window);

  void GetFrameMargins(sLONG& left, sLONG& top, sLONG& right, sLONG& bottom) const;
  bool IsResizable() const { return fResizable; }
  bool HasCloseBox() const { return fHasCloseBox; }
  bool HasZoomBox() const { return fHasZoomBox; }
  sWORD GetWindowKind() const { return fKind; }
  void SetHandler(VWindowHandler* handler);
  void ForgetSupervisor(VFrame* frame) {
    if (fSupervisor == frame) fSupervisor = nullptr;
  }
  vuzorere::WindowRecord* GetToolboxWindow() const { return fWindowRecord; }
  VWindow* GetOlderWindow() const { return fOlderWindow; }
  VFrame* GetHoveredFrame() const { return fHoveredFrame; }

  // The event loop's part for the windows: one event of the layer's queue to the window it
  // belongs to (mouse down by window part, mouse up, keys, wheel, activation, pointer moves).
  static bool ProcessEvent(const vuzorere::EventRecord& event);
  // Lets the window server's events in (waiting at most the time given), then handles every
  // event queued; how many were.
  static sLONG ProcessPendingEvents(sLONG timeoutMs);
  // Handles the oldest key queued, leaving the other events queued; false when no key waits.
  // For the modal loops that poll the mouse themselves.
  static bool ProcessPendingKey();
  // Draws the window's tree off screen on the device context of its pixels.
  static void PaintToolboxWindow(vuzorere::WindowRecord* record, win32::HDC dc, const void* area);

  // The newest wrapper of the native window, null for none.
  static VWindow* FindWindow(const void* nativeWindow);
  // The windows of the list, first to last.
  static sLONG CountWindows();
  static VWindow* GetWindow(sLONG index);

 private:
  void Construct();
  void CreateToolboxWindow(sWORD kind, bool grow, bool zoom, bool closeBox);
  void Link();
  void Unlink();

  VWindow* fNewerWindow = nullptr;
  VWindow* fOlderWindow = nullptr;
  VWindowHandler* fHandler = nullptr;
  VFrame* fSupervisor = nullptr;
  VScreenPainter* fPainter = nullptr;
  sWORD fPainterUseCount = 0;
  bool fHasCloseBox = false;
  bool fResizable = false;
  bool fHasZoomBox = false;
  bool fHasTitleBar = false;
  bool fZoomed = false;
  bool fGuardFocusOnClick = true;
  bool fWrapsForeignWindow = false;
  vuzorere::WindowRecord* fWindowRecord = nullptr;
  vuzorere::NativeWindow* fNativeWindow = nullptr;
  sWORD fKind = 0;
  sLONG fUnzoomed[4] = {0, 0, 0, 0};  // left, top, right, bottom
  sLONG fMargins[4] = {0, 0, 0, 0};   // left, right, top, bottom
  VFrame* fHoveredFrame = nullptr;
  VFrame* fTextFrame = nullptr;
  sLONG fLastMouseX = -1, fLastMouseY = -1;
  VFocusMgr* fFocusManager = nullptr;
  VString* fNativeTitle = nullptr;
};

}  // namespace oldbox
