#pragma once
// Mouse draggers: from a press, a dragger takes every mouse and key event until the button is
// released (DoComplete) or Escape is pressed (DoCancel), and hears each move (DoMove, with
// GetMouseDelta the movement since the last step). VAutoScrollDragger also scrolls its host (a
// scroll view) while the mouse is past its edges: by at least 32, 56, 80 or 104 pixels a step
// is an eighth, a quarter, a half or all of a page (the host's size less 10). VFrameDragger
// drags in one frame: positions are in its coordinates.
#include "platform/fenestra/VFrame.h"

namespace nexa {

class VScrollView;

class VDragger : public VRefCountable, public IEventDispatcher {
 public:
  // Runs the drag from the press until the release or Escape; true when it completed.
  bool Run(VMouseEvent* press);
  // Starts a drag whose events the pressed frame forwards itself through DispatchEvent (instead
  // of Run's own loop); false when DoStart refused it.
  bool Begin(VMouseEvent* press);
  // Ends a drag under way as if released (false: as if cancelled).
  void Stop(bool complete = true);
  bool IsRunning() const { return fRunning; }
  // How long the loop waits for the mouse before an idle step (auto-scroll), in milliseconds.
  void SetMaxWaitTime(sLONG ms) { fMaxWait = ms; }
  // The movement since the last step (then forgotten), in pixels.
  VPoint GetMouseDelta();
  // Where the press was and where the mouse is, global.
  const VPoint& GetStartPoint() const { return fStart; }
  const VPoint& GetMousePoint() const { return fMouse; }

  bool DispatchEvent(VEvent* event) override;

 protected:
  VDragger() = default;
  ~VDragger() override = default;
  // False refuses the drag.
  virtual bool DoStart(VMouseEvent* /*press*/) { return true; }
  virtual bool DoMove(VMouseEvent* /*event*/) { return true; }
  virtual void DoComplete(VMouseEvent* /*release*/) {}
  virtual void DoCancel() {}
  // While the mouse rests (between events, at most the wait time apart).
  virtual void DoIdle() {}

 private:
  bool fRunning = false, fDone = false, fCompleted = false;
  sLONG fMaxWait = 50;
  VPoint fStart, fMouse, fLast;
  WindowID fWindow = 0;
};

class VAutoScrollDragger : public VDragger {
 public:
  // The view that scrolls while the mouse is past its edges (retained; null: none).
  void SetHost(VScrollView* host, bool horizontal = true, bool vertical = true);
  // The step for a mouse that far past an edge of a page that long: 0 within 32 pixels.
  static GReal AutoScrollStep(GReal beyond, GReal page);

 protected:
  ~VAutoScrollDragger() override;
  void DoIdle() override;
  // Scrolls the host for the mouse where it is; true when it scrolled.
  bool AutoScroll();

 private:
  VRefPtr<VFrame> fHost;
  bool fHorizontal = true, fVertical = true;
};

class VFrameDragger : public VAutoScrollDragger {
 public:
  explicit VFrameDragger(VFrame* frame) : fFrame(frame) {}
  void SetFrame(VFrame* frame) { fFrame = VRefPtr<VFrame>(frame); }
  VFrame* GetFrame() const { return fFrame.Get(); }
  // The mouse in the frame's coordinates.
  VPoint GetMouseInFrame() const;

 protected:
  ~VFrameDragger() override = default;

 private:
  VRefPtr<VFrame> fFrame;
};

}  // namespace nexa
