#pragma once
// The mouse-tracking loop of a drag: it follows the pointer until the button is released, finds
// the frame under it in any legacy window, scrolls a scrolled view when the pointer goes past
// its edges (faster in four bands of 24 pixels beyond a 32-pixel margin in fast mode), and lets
// its subclass react through BeginDrag, TrackTo and EndDrag.
#include "legacy/toolbox/views/VClic.h"

namespace oldbox {

class VDragDropProperties;
class VPainter;
class VFrame;
class VScrolledView;
class VShape;

class DragDropInfo : public VObject {
 public:
  DragDropInfo(sWORD value, bool readKeys);
  sWORD fValue = 0;
  bool fShift = false, fAlt = false, fControl = false;
};

// Finds the frame (or drop target) under a point of a native window through the window list.
class VDropFrameLocator : public VObject {
 public:
  virtual VFrame* FindFrame(void* nativeWindow, sLONG x, sLONG y);
  virtual VFrame* FindDropTarget(class VDragger& dragger, void* nativeWindow, sLONG x, sLONG y);
};

class VDragger : public VObject {
 public:
  VDragger(VFrame* source, const VClic& click);
  // A drag that arrives from the host: no source, no click, tracking already.
  VDragger();
  ~VDragger() override;
  VDragger(const VDragger&) = delete;
  VDragger& operator=(const VDragger&) = delete;

  virtual void DrawFeedbackInto(VPainter& painter) { (void)painter; }
  virtual void BeginDrag(DragDropInfo& info) = 0;
  virtual void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) = 0;
  virtual void EndDrag(VFrame* target, DragDropInfo& info) = 0;
  virtual void DrawFeedback(bool hiding) { (void)hiding; }
  virtual void AutoScroll(sLONG dx, sLONG dy);
  virtual VFrame* LocateTarget(void* nativeWindow, sLONG x, sLONG y);
  // The drag kinds and the source's properties, for drop targets (drag and drop drags).
  virtual sLONG GetKinds() const { return 0; }
  virtual const VDragDropProperties* GetSourceProperties() const { return nullptr; }

  // Blocks until every button is up.
  void TrackMouse(bool fast);
  // One pass of the loop at a screen point (what TrackMouse does when the pointer moved).
  void Step(sLONG screenX, sLONG screenY, DragDropInfo& info, bool fast);
  void SetAutoScrollView(VScrolledView* view, bool noHorizontal, bool noVertical);
  void SetWatchedKeys(bool control, bool alt, bool shift);
  void SetCursorID(sLONG number);
  void SetMode(sLONG mode) { fMode = mode; }
  sLONG GetMode() const { return fMode; }
  void SetTarget(VFrame* frame, sLONG x, sLONG y);
  VFrame* GetTarget() const { return fTarget; }
  VFrame* GetTargetPoint(sLONG& x, sLONG& y) const {
    x = fTargetX, y = fTargetY;
    return fTarget;
  }
  VFrame* GetSource() const { return fSource; }
  void SetLocator(VDropFrameLocator* locator);
  VDropFrameLocator* GetLocator() const { return fLocator; }
  void SetFeedbackShape(VShape* shape);
  VShape* GetFeedbackShape() const { return fFeedbackShape; }
  void GetTotalMove(sLONG& dx, sLONG& dy) const {
    dx = fMouseX - fOriginX, dy = fMouseY - fOriginY;
  }
  VFrame* GetStartPosition(sLONG& x, sLONG& y) const {
    x = fOriginX, y = fOriginY;
    return fSource;
  }
  void GetMousePoint(sLONG& x, sLONG& y) const { x = fMouseX, y = fMouseY; }
  // The start click plus the source's window (1), top window (2) or screen (3) position.
  void GetStartPoint(sLONG& x, sLONG& y, sLONG kind) const;
  // The pointer: with a target, in its window (1), top window (2), screen (3) or own (other
  // kinds) coordinates; without one the screen point, less the source window's client origin
  // for kinds 0 to 2.
  void GetCurrentPoint(sLONG& x, sLONG& y, sLONG kind) const;
  bool IsTracking() const { return fTracking; }
  bool DrawsFeedback() const { return fDrawsFeedback; }

  // The automatic scroll along one axis for a pointer at p beside the edges [low, high] of the
  // view: 0 inside; the line step just outside; beyond 32 pixels the page step (fast: an
  // eighth, a quarter, a half and a whole page past 32, 56, 80 and 104 pixels).
  static sLONG AutoScrollAmount(sLONG p, sLONG low, sLONG high, sLONG lineBack, sLONG lineForward, sLONG pageBack,
                                sLONG pageForward, bool fast);

 protected:
  void FindTarget();

  VDropFrameLocator* fLocator = nullptr;
  VClic fStartClick;
  VFrame* fSource = nullptr;
  VFrame* fTarget = nullptr;
  VShape* fFeedbackShape = nullptr;
  VScrolledView* fAutoScrollView = nullptr;
  bool fNoHorizontalAutoScroll = false, fNoVerticalAutoScroll = false;
  sLONG fStartX = -32000, fStartY = -32000;
  sLONG fTargetX = -32000, fTargetY = -32000;
  sLONG fOriginX = 0, fOriginY = 0;
  sLONG fMouseX = 0, fMouseY = 0;
  sLONG fDragCursorID = 0, fRestoreCursorID = 0;
  sLONG fMode = 0;
  bool fTracking = false;
  bool fWatchControl = false, fWatchAlt = false, fWatchShift = false;
  bool fDrawsFeedback = true;
  bool fRightToLeft = false;
};

}  // namespace oldbox
