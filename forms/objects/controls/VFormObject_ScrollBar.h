#pragma once
// The scroll bar: a value between a minimum and a maximum less the visible amount, changed by
// its arrows (the line step), the areas either side of its thumb (the page step) and by dragging
// the thumb. Its format gives the scale: "minimum;maximum;line;page;visible;live", live not 0
// raising a data change at every step of a drag. Vertical when taller than wide.
#include "forms/objects/controls/VFormObject_Control.h"

class VFormObject_ScrollBar : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;

  struct Scale {
    nexa::sLONG minimum = 0, maximum = 100, line = 1, page = 10, visible = 0;
    bool live = false;
  };
  // Parts of the bar.
  enum Part : nexa::sLONG { kNone = 0, kLessArrow, kMoreArrow, kLessPage, kMorePage, kThumb };

  Scale GetScale() const;
  // The largest value the thumb reaches: the maximum less the visible amount, never below the
  // minimum.
  nexa::sLONG GetLargestValue() const;
  // The value within the scale.
  nexa::sLONG GetScrollValue() const;
  bool IsVertical() const;
  nexa::VRect GetPartRect(nexa::sLONG part) const;
  nexa::sLONG FindPartAt(const VFormPoint& where) const;

  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& where) override;
  void MouseUp(const VFormMouseEvent& event) override;
  // A notch of the wheel moves a line along the bar (the wheel across for a horizontal bar,
  // either for a vertical one), as a click on an arrow does.
  bool MouseWheel(const VFormWheelEvent& event) override;

 private:
  // Along the bar: the coordinate of a point, and the start and length of the track.
  nexa::GReal Along(const VFormPoint& where) const;
  void GetTrack(nexa::GReal& outStart, nexa::GReal& outLength, nexa::GReal& outThumb) const;
  bool SetScrollValue(nexa::sLONG value);
  nexa::sLONG fPressedPart = kNone;
  nexa::GReal fGrab = 0;  // where in the thumb it was pressed
  bool fChanged = false;
};
