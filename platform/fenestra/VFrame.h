#pragma once
// A frame: a rectangle of a window that draws itself and takes the mouse and, when it accepts
// the focus, the keys. Frames sit in views (VView), views in a window's content view
// (VContentView). Bounds are in the parent view's coordinates; drawing and mouse positions are
// in the frame's own (its top-left corner is 0,0).
#include "platform/fenestra/VEvent.h"
#include "platform/pictor/VRect.h"
#include "platform/pictor/VRegion.h"

namespace nexa {

class VContentView;
class VGraphicContext;
class VView;
class VWindow;

class VFrame : public VRefCountable {
 public:
  VFrame();
  explicit VFrame(const VRect& bounds);

  // The name event scripts find the frame by.
  void SetName(const VString& name) { fName = name; }
  const VString& GetName() const { return fName; }

  VView* GetParent() const { return fParent; }
  // The content view at the root of the frame's tree; null when it is not in a window's.
  VContentView* GetTopFrame() const;
  VWindow GetWindow() const;
  WindowID GetNativeWindow() const;
  bool IsAncestorOf(const VFrame* frame) const;

  const VRect& GetBounds() const { return fBounds; }
  void SetBounds(const VRect& bounds);
  void SetPosition(GReal x, GReal y);
  void SetSize(GReal width, GReal height);
  // New bounds without drawing anything again: for a parent that moves the pixels itself (a
  // scroll view).
  void SetBoundsQuietly(const VRect& bounds) { fBounds = bounds; }
  // After SetBounds gave the frame new bounds (a view lays its children out again here).
  virtual void DoBoundsChanged(const VRect& /*oldBounds*/) {}
  // The bounds in the window's content.
  VRect GetWindowBounds() const;
  // Between the window's coordinates and the frame's.
  void HwndToFrame(VPoint& point) const;
  void FrameToHwnd(VPoint& point) const;
  void HwndToFrame(VRect& rect) const;
  void FrameToHwnd(VRect& rect) const;

  // Shown when it and every parent are.
  bool IsVisible() const;
  void SetVisible(bool visible);
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled);

  // Marks the frame (or a part, in its coordinates) to be drawn again at the next update.
  void Invalidate();
  void InvalidateRect(const VRect& rect);
  // Draws what is invalid in the window now.
  void Update();

  // Draws the part of the window region it covers: saves the context, moves the origin to its
  // corner, clips to itself and calls DoDraw. Views draw their children afterwards.
  virtual void Draw(VGraphicContext* gc, const VRegion& windowRegion);
  virtual void DoDraw(VGraphicContext* gc, const VRect& updateRect);

  // The deepest visible frame at a point of the parent's coordinates, null outside.
  virtual VFrame* HitTest(const VPoint& parentPoint);

  // Mouse traffic, positions in the frame. MouseDown calls DoClick for a main-button press and
  // DoContextClick for a contextual one unless DoMouseDown handled it.
  bool MouseDown(const VPoint& pos, VMouseEvent* event);
  virtual bool DoMouseDown(const VPoint& pos, VMouseEvent* event);
  virtual bool DoMouseUp(const VPoint& pos, VMouseEvent* event);
  virtual bool DoMouseMoved(const VPoint& pos, VMouseEvent* event);
  virtual void DoMouseEnter(const VPoint& pos);
  virtual void DoMouseLeave();
  virtual bool DoClick(const VPoint& pos, VMouseEvent* event);
  virtual bool DoContextClick(const VPoint& pos, VMouseEvent* event);
  // The wheel goes up the parents until one scrolls.
  bool MouseWheel(VMouseEvent* event);
  virtual bool DoMouseWheel(VMouseEvent* event);

  // Keys reach the frame that has the focus; unhandled ones go up to the parents.
  virtual bool DoKeyDown(VKeyEvent* event);
  bool DispatchKey(VKeyEvent* event);
  // What an input method composes for the frame with the focus (the caret in it, in UTF-16
  // units); an empty text ends it. False: the frame shows none.
  virtual bool DoComposition(const VString& /*text*/, sLONG /*caret*/) { return false; }
  bool AcceptsFocus() const { return fAcceptsFocus && IsVisible() && fEnabled; }
  void SetAcceptsFocus(bool accepts) { fAcceptsFocus = accepts; }
  // Makes it the window's focus frame; false when it may not have it.
  bool TakeFocus();
  void LoseFocus();
  bool IsFocused() const;
  virtual void DoFocusChanged(bool focused);

  // Messages between frames: DoFrameMessage answers whether it handled one; Notify offers a
  // message to the frame's parents, nearest first, until one does.
  virtual bool DoFrameMessage(sLONG message);
  bool Notify(sLONG message);

  void SetCursorID(ECursor cursor) { fCursor = cursor; }
  ECursor GetCursorID() const { return fCursor; }

  virtual void DoIdle() {}
  // Leaves its parent (and the window's focus and mouse tracking).
  void Destroy();

 protected:
  ~VFrame() override;
  friend class VView;
  VView* fParent = nullptr;

 private:
  VString fName;
  VRect fBounds;
  bool fVisible = true;
  bool fEnabled = true;
  bool fAcceptsFocus = false;
  ECursor fCursor = ECursor::Arrow;
};

// A frame that a subclass draws and drives itself, and that takes the focus.
class VUserFrame : public VFrame {
 public:
  VUserFrame();
  explicit VUserFrame(const VRect& bounds);

 protected:
  ~VUserFrame() override;
};

}  // namespace nexa
