#pragma once
// The scroll bar: a value between a minimum and a maximum less the visible amount, changed by
// its arrows (the line step), the areas either side of its thumb (the page step) and by dragging
// the thumb. Its format gives the scale: "minimum;maximum;line;page;visible;live", live not 0
// raising a data change at every step of a drag. Vertical when taller than wide. The painter's
// scroll bar tracker follows a press, repeating while the mouse rests on an arrow or page area.
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"

class VFormObject_ScrollBar : public VFormObject_Control {
 public:
  using VFormObject_Control::VFormObject_Control;

  struct Scale {
    nexa::sLONG minimum = 0, maximum = 100, line = 1, page = 10, visible = 0;
    bool live = false;
  };
  // Parts of the bar, as the painters' hit test numbers them.
  enum Part : nexa::sLONG {
    kNone = kPartNone,
    kLessArrow = kPartFirstArrow,
    kMoreArrow = kPartSecondArrow,
    kLessPage = kPartPageBefore,
    kMorePage = kPartPageAfter,
    kThumb = kPartThumb
  };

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
  void MouseUp(const VFormMouseEvent& event) override;
  // A notch of the wheel moves a line along the bar (the wheel across for a horizontal bar,
  // either for a vertical one), as a click on an arrow does.
  bool MouseWheel(const VFormWheelEvent& event) override;

 protected:
  void* GetInfoBlock() override { return &Block(); }

 private:
  // The block of the current format, rectangle and value.
  VI_ScrollBarInfoBlock& Block() const;
  bool SetScrollValue(nexa::sLONG value);
  mutable VI_ScrollBarInfoBlock fBlock;
  nexa::sLONG fValueAtPress = 0;
  bool fPressing = false;
};
