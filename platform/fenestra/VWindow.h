#pragma once
// A window of the toolkit: a window of the window server with a content view. VWindow is a
// handle, copied freely; the window lives until Close. A null handle stands for no window.
#include <functional>
#include <vector>

#include "platform/fenestra/VFrame.h"
#include "platform/fundus/VTask.h"

namespace nexa {

class VContentView;
class VDrawSurface;
struct VWindowData;

class VWindow {
 public:
  VWindow() = default;
  // A new hidden window on the installed window server, with an empty content view; null when
  // there is no server or it refused the window.
  static VWindow Create(EWindowKind kind, const VRect& globalBounds, const VString& title);
  static VWindow Create(EWindowKind kind, const VRect& globalBounds, const VString& title, const VWindow& parent);
  static VWindow FindByNativeWindow(WindowID window);
  // The icon of the next document or dialog window made, instead of the usual one; once (0
  // takes back an icon that no window took).
  static void SetNextWindowIcon(sWORD icon);
  static constexpr sWORD kDefaultWindowIcon = 205;

  bool IsNull() const;
  WindowID GetNativeWindow() const;
  EWindowKind GetKind() const;
  // The task (fiber) the window was made on, whose modal loop takes its events; 0 once closed.
  VTaskID GetMakerTask() const;
  // Destroys the window; every handle to it becomes null.
  void Close();

  bool IsVisible() const;
  void Show();
  void Hide();
  void SetVisible(bool visible) { visible ? Show() : Hide(); }
  void Raise();
  void SetTitle(const VString& title);
  VString GetTitle() const;
  sWORD GetIconNumber() const;  // 0 once closed

  // The content's bounds on the screen.
  VRect GetBounds() const;
  void SetBounds(const VRect& globalBounds);
  VPoint GetPos() const;
  void SetPos(const VPoint& global);
  // The content in its own coordinates: (0, 0, width, height).
  VRect GetContentRect() const;
  void GlobalToLocal(VPoint& point) const;
  void LocalToGlobal(VPoint& point) const;

  // The root view; a new one replaces the old (retained).
  void AttachContentView(VContentView* view);
  VContentView* GetContentView() const;

  void Invalidate();
  void InvalidateRegion(const VRegion& windowRegion);
  const VRegion& GetInvalidRegion() const;
  // Paints what is invalid into the back surface and presents it; false when nothing was.
  bool Update();
  VDrawSurface* GetBackSurface() const;

  // What the window does when asked to close (its close box, an event script): the handler when
  // one is set, else Close.
  void SetCloseHandler(std::function<void(VWindow&)> handler);
  void HandleCloseRequest();

  VFrame* GetFocusFrame() const;
  void SetFocusFrame(VFrame* frame);
  // The frame the mouse went down in, which takes the mouse until it goes up.
  VFrame* GetTrackingFrame() const;
  void SetTrackingFrame(VFrame* frame);
  VFrame* GetMouseFrame() const;  // the frame the pointer is over
  void SetMouseFrame(VFrame* frame);
  // Forgets a frame that leaves the window.
  void ForgetFrame(VFrame* frame);

  bool operator==(const VWindow& other) const { return fID == other.fID; }
  bool operator!=(const VWindow& other) const { return !(*this == other); }

 private:
  explicit VWindow(WindowID id) : fID(id) {}
  VWindowData* Data() const;  // null once closed
  WindowID fID = 0;
};

// The windows of the toolkit.
class VWindowMgr {
 public:
  static VWindowMgr* Get();
  // The front visible window that holds a global point.
  VWindow FindWindowByHit(const VPoint& global) const;
  // Visible windows, front first.
  void GetWindows(std::vector<VWindow>& out) const;
  VWindow GetFrontWindow() const;
  // Updates every window; true when one painted something.
  bool UpdateAll();
  // Closes every window (at the end of a run, and when the window server goes).
  void CloseAll();
  // Told of each window when it is shown and when it is about to close (snapshots of a run).
  void SetWindowListeners(std::function<void(VWindow&)> shown, std::function<void(VWindow&)> closing);
  void NotifyShown(VWindow& window);
  void NotifyClosing(VWindow& window);

 private:
  std::function<void(VWindow&)> fShown, fClosing;
};

}  // namespace nexa
