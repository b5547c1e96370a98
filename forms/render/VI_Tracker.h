#pragma once
// Mouse trackers: while the button is held on a control, a tracker follows the mouse through
// polls, sets the state the painters draw (pressed, pressed with the mouse outside, mouse over),
// changes the value of the controls that move with the mouse, repeats what a still mouse holds
// down, and leaves the outcome of the press in its drawing state for the form object.
#include "forms/render/VIObj.h"
#include "platform/fundus/VObject.h"

// A point of the control's window: the vertical coordinate first, as the legacy toolbox has it.
struct VI_Point {
  nexa::sWORD v = 0, h = 0;
  bool operator==(const VI_Point& other) const { return v == other.v && h == other.h; }
};

class VI_Tracker : public nexa::VRefCountable {
 public:
  // Tracks a copy of the drawing state; the painter is the state's own, else the screen one.
  explicit VI_Tracker(const VIObj& obj);

  void Reset();
  // True while the tracking goes on; false when it ended at once (see IsCommitNow).
  bool BeginTracking(VI_Point point, nexa::sWORD clickCount, bool rightButton);
  // One poll: the mouse's place, whether or not it moved.
  void TrackMouse(VI_Point point);
  // A poll where the mouse was last: a mouse held still repeats what it holds down.
  void Poll() { TrackMouse(fLast); }
  bool CheckHold(VI_Point point);

  virtual void ApplyToDrawingState(VIObj&) {}
  virtual void MouseDown(VI_Point) {}
  virtual void MouseEnter(VI_Point) {}
  virtual void MouseMoveInside(VI_Point) {}
  virtual void MouseMoveOutside(VI_Point) {}
  virtual void MouseExit(VI_Point) {}
  virtual void MouseUp(VI_Point) {}
  virtual void MouseStillInside(VI_Point) {}
  virtual void MouseStillOutside(VI_Point) {}

  VIObj& GetState() { return fObj; }
  const VIObj& GetState() const { return fObj; }
  bool IsDone() const { return fDone; }
  bool IsCommitNow() const { return fCommitNow; }
  bool IsHoldDetected() const { return fHoldDetected; }
  // The next step inside would end the tracking as a hold: detection still on, its time past.
  bool IsHoldDue() const;
  VI_Point GetLastPoint() const { return fLast; }
  nexa::uLONG GetRepeatDelay() const { return fRepeatDelay; }

 protected:
  ~VI_Tracker() override = default;
  bool Inside(VI_Point point) const { return fObj.Contains(point.h, point.v); }
  // The form object redraws the control; a bare state has nothing to redraw.
  void Redraw();

  GCVI_Handler* fPainter;
  VIObj fObj;
  bool fDone = false;
  VI_Point fStart, fLast, fCurrent;
  nexa::uLONG fStartTicks = 0;
  bool fHoldDetection = false, fPopupOption = false, fHoldDetected = false;
  bool fBegun = false, fInside = false, fCommitNow = false, fRightButton = false;
  nexa::uLONG fLastEventTicks = 0;
  nexa::uLONG fRepeatDelay = 8;  // ticks
};

// Push buttons and highlight buttons: pressed while the mouse is in, a click when released in.
class VI_Tracker_PushButton : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseEnter(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;
};

// Radio buttons and check boxes: the value changes when released inside (0, 1, 2 and back to
// 0 for three states).
class VI_Tracker_RadioCheck : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;

 protected:
  nexa::sWORD fSavedValue = 0;
};

// 3D buttons: a push button that a press on the pop-up part ends at once (when the control lets
// the press open the menu); the styles that take no press get no tracking.
class VI_Tracker_Bevel : public VI_Tracker_PushButton {
 public:
  using VI_Tracker_PushButton::VI_Tracker_PushButton;
  void MouseDown(VI_Point point) override;
};

// 3D check boxes and radio buttons: the same pop-up rule, otherwise a check box's tracking.
class VI_Tracker_StickyBevel : public VI_Tracker_RadioCheck {
 public:
  using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
  void MouseDown(VI_Point point) override;
};

// Bevel buttons without a parsed block or of style 1: the value follows the mouse (a toggle
// shows its next value while the mouse is in).
class VI_Tracker_3DFrame : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseMoveInside(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;

 private:
  bool fToggle = false, fHoldArmed = false;
  nexa::sWORD fSavedValue = 0;
};

// Boolean fields: with two labels the press concerns the label pressed alone (its area becomes
// the state's bounds); otherwise a check box's tracking.
class VI_Tracker_BoolObj : public VI_Tracker_RadioCheck {
 public:
  using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;
  nexa::sLONG GetPressedPart() const { return fPressedPart; }

 private:
  bool fTwoLabels = false;
  nexa::sLONG fPressedPart = 0;
};

// Radio pictures: the toggled look shows from the press; kept when released inside. The mouse
// entering and leaving shows as on a check box.
class VI_Tracker_RadioImage : public VI_Tracker_RadioCheck {
 public:
  using VI_Tracker_RadioCheck::VI_Tracker_RadioCheck;
  void MouseDown(VI_Point point) override;
  void MouseUp(VI_Point point) override;
};

// Picture buttons: the frame shown moves on while the mouse is in (and, with the options, while
// it is held), and back to the first one when it leaves.
class VI_Tracker_FlipFlop : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point) override { Advance(false); }
  void MouseStillInside(VI_Point) override { Advance(true); }
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;
  void ApplyToDrawingState(VIObj& obj) override { obj.value = fObj.value; }
  nexa::sLONG GetInitialValue() const { return fInitialValue; }

 private:
  void Advance(bool held);
  nexa::sLONG fColumns = 1, fRows = 1, fInitialValue = 0;
  nexa::uLONG fOptions = 0;
};

// Tab controls: the press alone picks the tab (or scrolls the strip, or opens the menu of the
// tabs); the tracking ends at once.
class VI_Tracker_TabControl : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseDown(VI_Point point) override;
};

// Button grids: the cell under the mouse is the value while it is held.
class VI_Tracker_ButtonGrid : public VI_Tracker {
 public:
  using VI_Tracker::VI_Tracker;
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseMoveInside(VI_Point point) override { MouseEnter(point); }
  void MouseExit(VI_Point point) override;
  void MouseUp(VI_Point point) override;
  void ApplyToDrawingState(VIObj& obj) override { obj.value = fCurrentCell; }

 private:
  nexa::sWORD fColumns = 0, fRows = 0, fCurrentCell = 0, fInitialCell = 0;
};

// The tracker of a drawing state's draw kind, null for the kinds without one; the caller owns
// it (one reference).
VI_Tracker* VI_NewTracker(const VIObj& obj);
