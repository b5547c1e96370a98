#pragma once
// Trackers that change a value while the mouse is held: the scroll bar (arrows, page areas and
// thumb, repeating every 2 ticks), the stepper (60 ticks before the first repeat, then every 8)
// and the thermometer, ruler and dial (the value follows the mouse). The value is written into
// the control as it changes; a live control hears form event 20 at each change.
#include "forms/render/VI_Tracker.h"

class VI_ScrollBarInfoBlock;
class VI_ThermoRulerInfoBlock;

// The ticks a scroll bar's arrow or page area is held before it repeats.
constexpr nexa::uLONG kScrollBarFirstRepeat = 30;
// The form event of a value changed while the mouse is down.
constexpr nexa::sLONG kTrackerDataChangeEvent = 20;

class VI_Tracker_ScrollBar : public VI_Tracker {
 public:
  // The state's info block is the control's VI_ScrollBarInfoBlock.
  explicit VI_Tracker_ScrollBar(const VIObj& obj);
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseMoveInside(VI_Point point) override;
  void MouseMoveOutside(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseStillInside(VI_Point point) override;
  void MouseUp(VI_Point point) override;
  bool Scroll(nexa::sLONG part, VI_Point point, bool redraw);

 private:
  nexa::sLONG PartAt(VI_Point point);
  VI_ScrollBarInfoBlock* fBlock;
  nexa::sLONG fPressedPart = 0, fLastPart = 0, fValueAtPress = 0;
  VI_Point fPressPoint;
};

class VI_Tracker_Stepper : public VI_Tracker {
 public:
  explicit VI_Tracker_Stepper(const VIObj& obj);
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseExit(VI_Point point) override;
  void MouseStillInside(VI_Point point) override;
  void MouseUp(VI_Point point) override;
  bool Step(nexa::sLONG part, bool redraw);

 private:
  nexa::sLONG PartAt(VI_Point point) const;
  VI_ThermoRulerInfoBlock* fBlock;
  nexa::sLONG fPressedPart = 0, fLastPart = 0;
};

class VI_Tracker_ThermoDial : public VI_Tracker {
 public:
  explicit VI_Tracker_ThermoDial(const VIObj& obj);
  void MouseDown(VI_Point point) override;
  void MouseEnter(VI_Point point) override;
  void MouseMoveInside(VI_Point point) override { Follow(point); }
  void MouseMoveOutside(VI_Point point) override { Follow(point); }
  void MouseExit(VI_Point point) override { Follow(point); }
  void MouseUp(VI_Point point) override;
  bool ApplyPoint(VI_Point point);

 private:
  void Press(VI_Point point, bool thumbRule);
  void Follow(VI_Point point);
  VI_ThermoRulerInfoBlock* fBlock;
};
