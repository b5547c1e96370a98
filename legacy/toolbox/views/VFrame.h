#pragma once
// The rectangle of the legacy user interface: a frame sits in its parent view, keeps its
// position in the native window's client coordinates, draws through the painter its window
// lends, takes clicks, wheel turns and keys, and passes notifications up its parent chain to
// the window that holds it. A frame knows no native window: it asks its chain for one.
//
// Redraw modes everywhere: 0 nothing, 1 join the update area, 2 draw at once off screen and
// validate (1 without a painter), 3 defer to a plug-in pane above (1 without one).
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VClic;
class VCommand;
class VShortcut;
class VDragger;
class VDragDropProperties;
class VFocusMgr;
class VKeySwitch;
class VLookHandler;
class VPainter;
class VRect;
class VRegion;
class VShape;
class VString;
class VView;
class VWindow;

// The notifications frames send up their chain (negative numbers are the toolbox's own).
enum : sLONG {
  kMsgGetFocusManager = -2000,
  kMsgTakeOverFocusChain = -1999,
  kMsgFocusUsers = -1998,
  kMsgCountFocusUsers = -1997,
  kMsgEnableFocus = -1996,
  kMsgListenToFocus = -1995,
  kMsgMakeDefaultFocus = -1994,
  kMsgGetDefaultFocus = -1993,
  kMsgRequestFocus = -1992,
  kMsgGetFocus = -1991,
  kMsgTakeFocus = -1990,
  kMsgLoseFocus = -1989,
  kMsgFrameGoes = -999,
  kMsgDeactivate = -998,
  kMsgActivate = -997,
  kMsgIsWindowActive = -995,
  kMsgCloseRequest = -994,
  kMsgScrollHorizontally = -989,
  kMsgScrollVertically = -988,
  kMsgAutoScroll = -987,
  kMsgHoveredFrame = -984,
  kMsgContentSizeChanged = -983,
  kMsgDrawSizeBox = -973,
  kMsgLiveScrollBegins = -972,
  kMsgLiveScrollEnds = -971,
  kMsgTextFrameActive = -964,
  kMsgTextFrameInactive = -963,
  kMsgGetTextFrame = -962,
  kMsgRedrawNow = -960,
};

// A number carried as a notification's data.
inline void* MessageData(sLONG value) { return reinterpret_cast<void*>(intptr_t(value)); }
inline sLONG MessageValue(const void* data) { return sLONG(reinterpret_cast<intptr_t>(data)); }

class VFrame : public VObject {
 public:
  VFrame() = default;
  // Under the parent (added to its children), at (x, y) in it.
  VFrame(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height);
  // Without a rectangle: at 0, 0 with the parent's size.
  explicit VFrame(VView* parent);
  ~VFrame() override;
  VFrame(const VFrame&) = delete;
  VFrame& operator=(const VFrame&) = delete;

  // ---- Geometry.
  virtual void SetPosition(sLONG x, sLONG y, sLONG mode);
  virtual void SetSize(sLONG width, sLONG height, sLONG mode);
  // The position in window coordinates, from the parent's (less its scroll origin when the
  // parent scrolls).
  virtual void UpdateGlobalPosition(bool parentIsScrolled);
  virtual bool ContainsLocal(sLONG x, sLONG y) const;
  virtual bool ContainsInParent(sLONG x, sLONG y) const;
  void GetWindowPosition(sLONG& x, sLONG& y) const {
    x = fWindowX;
    y = fWindowY;
  }
  sLONG GetX() const { return fX; }
  sLONG GetY() const { return fY; }
  sLONG GetWidth() const { return fWidth; }
  sLONG GetHeight() const { return fHeight; }
  VView* GetParent() const { return fParent; }
  // Screen position of the frame's top-left corner.
  virtual void GetScreenPosition(sLONG& x, sLONG& y) const;
  // The pointer relative to the frame (content coordinates inside a scrolled view).
  virtual void GetMousePosition(sLONG& x, sLONG& y) const;

  virtual uLONG GetKind() const { return 0; }
  virtual bool IsView() const { return false; }
  virtual bool IsScrolled() const { return false; }
  virtual bool IsControl() const { return false; }
  virtual bool IsWindow() const { return false; }
  // The scroll origin of a scrolled view, else (0, 0).
  virtual void GetScrollPosition(sLONG& x, sLONG& y) const {
    x = 0;
    y = 0;
  }
  bool IsScrolledView() const { return IsScrolled(); }

  // ---- Drawing and invalidation.
  virtual void Draw(VPainter& painter);
  virtual void Update(VPainter& painter);
  virtual void Invalidate(sLONG mode);
  virtual void InvalidateRect(sLONG x, sLONG y, sLONG width, sLONG height, sLONG mode);
  virtual void InvalidateLaterRect(const VRect& rect);
  virtual void InvalidateLater(VFrame* frame);
  // In window coordinates: the frame less the visible siblings above it.
  virtual void GetVisibleRegion(VRegion& region);
  virtual VPainter* GetPainter();
  virtual void ReleasePainter();
  // Valid: the update area loses the rectangle (window coordinates; the whole window for
  // null); else it joins it.
  virtual void SetNativeAreaValid(void* nativeWindow, const VShape* shape, bool valid);
  // Moves the frame's pixels and gives back (frame coordinates) what the move uncovered.
  virtual void ScrollContents(sLONG dx, sLONG dy, VRegion& uncovered);
  // The look part through the painter's look.
  sLONG DrawLook(VPainter& painter, uLONG part, sLONG state, const VRect& rect, const VString* title,
                 VObject* extra);
  virtual VLookHandler* GetLookHandler() const;

  // ---- Flags.
  virtual void SetVisible(bool flag);
  virtual bool IsVisible() const { return fShown && !fHidden; }
  virtual void SetHidden(bool flag) { fHidden = flag; }
  virtual void SetDisplayed(bool flag) { fDisplayed = flag; }
  bool IsDisplayed() const { return fDisplayed; }
  void SetTransparent(bool flag) { fTransparent = flag; }
  bool IsTransparent() const { return fTransparent; }
  virtual bool IsActive() const;
  void SetInheritActive(bool inherit, bool ownActive) {
    fInheritActive = inherit;
    fOwnActive = ownActive;
  }
  void SetClickable(bool flag) { fClickable = flag; }
  bool IsClickable() const { return fClickable; }
  bool IsClosing() const { return fClosing; }
  bool IsFocused() const { return fFocused; }
  bool GetRedrawPending() const { return fRedrawPending; }
  void SetRedrawPending(bool flag) { fRedrawPending = flag; }
  sWORD GetLookKind() const { return fLookKind; }
  virtual void SetLookKind(sWORD kind) { fLookKind = kind; }
  sLONG GetID() const { return fID; }
  void SetID(sLONG id) { fID = id; }

  // ---- Title.
  virtual void SetTitle(const VString& title);
  void SetTitleCString(const char* text);
  // A borrowed title, null before one is set (a window answers a new string the caller owns).
  virtual VString* GetTitle();

  // ---- Mouse and keys.
  virtual bool MouseDown(VClic& click);
  virtual bool MouseUp(VClic& click);
  virtual bool ContextClick(VClic& click);
  virtual bool ContextMouseUp(VClic& click);
  virtual void MouseWheel(VClic& click);
  virtual bool DispatchClick(VClic& click);
  virtual void DispatchWheel(VClic& click);
  virtual void DispatchStillDown(VClic& click);
  virtual bool TracksStillDown() const { return false; }
  virtual void MouseStillDown(VClic& click);
  virtual void MouseOver(VClic& click, bool entered);
  virtual void MouseMove(VClic& click);
  virtual void MouseLeave() {}
  virtual void UpdateCursor(VClic& click);
  virtual sLONG GetCursorID(VClic& click);
  sLONG GetBaseCursorID() const { return fCursorID; }
  void SetCursorID(sLONG id) { fCursorID = id; }
  // Where the input method shows its composition for this frame: the caret, in frame
  // coordinates, followed as the frame moves. The input methods here draw in the program's own
  // font, so the font is not passed on. A frame with a caret cancels an open composition when it
  // loses the focus and completes it when it closes.
  void SetInputMethodFont(const VString& fontName, sLONG size, bool bold, bool italic, sLONG caretX, sLONG caretY);
  // 1: not handled (passed on).
  virtual sLONG KeyDown(VKeySwitch& key);
  // The key to this frame, then what it leaves to its next key handler.
  sLONG PassKey(VKeySwitch& key);
  void SetNextKeyHandler(VFrame* frame) { fNextKeyHandler = frame; }
  virtual VFrame* FindFrameAt(sLONG x, sLONG y);
  virtual VFrame* FindClickTarget(sLONG x, sLONG y, bool clickableOnly);

  // ---- Focus.
  virtual void SetEnabled(bool flag);
  virtual bool IsEnabled() const { return fShown && fEnabled && !fHidden; }
  virtual bool RequestFocus();
  virtual void TakeFocus();
  virtual void LoseFocus(VFrame* newFocus);
  virtual bool CanLoseFocus() { return true; }
  virtual void FocusChanged(VFrame* oldFocus, VFrame* newFocus) { (void)oldFocus, (void)newFocus; }
  virtual void ListenToFocus(bool flag);
  virtual VFocusMgr* GetFocusManager();
  void MakeDefaultFocus();
  VFrame* GetDefaultFocus();
  VFrame* GetFocus();
  virtual void ContentChanged() {}
  virtual void FocusIdle() {}

  // ---- The tree.
  virtual intptr_t Notify(VFrame* sender, sLONG message, void* data);
  // The command of that number and its shortcut, asked up the parent chain.
  virtual VCommand* FindCommand(sLONG number);
  virtual VShortcut* FindShortcut(sLONG number);
  virtual void Idle(bool mouseDown) { (void)mouseDown; }
  virtual void IdleAll(bool mouseDown) { Idle(mouseDown); }
  virtual void Activate(bool active) { (void)active; }
  virtual void ActivateAll(bool active) { Activate(active); }
  virtual VWindow* GetWindowFrame();
  virtual void* GetPort();
  virtual void* GetNativeWindow();
  virtual void SetParent(VView* view);
  virtual void SetParentQuietly(VView* view);
  virtual void Close();
  // A new frame of the same kind under the parent, copying this one (null for kinds that cannot
  // be copied); the measuring painter lays out what depends on text.
  virtual VFrame* Clone(VView* parent, VPainter* measuring) {
    (void)parent, (void)measuring;
    return nullptr;
  }
  // Geometry, look, cursor and flags of the source.
  virtual void CopyFrom(VView* parent, VFrame* source, VPainter* measuring);

  // ---- Drag and drop.
  virtual VFrame* FindDropTarget(VDragger& dragger, sLONG x, sLONG y);
  virtual void DragTrack(VDragger& dragger, sLONG x, sLONG y, sLONG phase, VObject* info) {
    (void)dragger, (void)x, (void)y, (void)phase, (void)info;
  }
  virtual bool AcceptsDrag(VDragger& dragger, sLONG x, sLONG y);
  virtual void Drop(VDragger& dragger, sLONG x, sLONG y, VObject* info) { (void)dragger, (void)x, (void)y, (void)info; }
  virtual VDragDropProperties* GetDragDropProperties() { return nullptr; }
  virtual bool AcceptsScrapType(uLONG type) { (void)type; return false; }
  virtual uLONG GetEditState() { return 0; }

 protected:
  friend class VView;

  sLONG fImeCaretX = -1, fImeCaretY = -1;
  void PlaceComposition();
  // An open composition of the input method kept as typed or thrown away (frames with a caret).
  void EndComposition(bool keep);
  VView* fParent = nullptr;
  sLONG fX = 0, fY = 0, fWidth = 0, fHeight = 0;
  sLONG fWindowX = 0, fWindowY = 0;
  bool fShown = true;
  bool fDisplayed = true;
  bool fHidden = false;
  bool fRedrawPending = false;
  bool fTransparent = false;
  bool fEnabled = false;
  bool fFocused = false;
  bool fClickable = true;
  bool fClosing = false;
  sWORD fLookKind = -2;
  sLONG fID = 0;
  sLONG fCursorID = 0;
  VString* fTitle = nullptr;
  bool fInheritActive = true;
  bool fOwnActive = false;
  VFrame* fNextKeyHandler = nullptr;
};

}  // namespace oldbox
