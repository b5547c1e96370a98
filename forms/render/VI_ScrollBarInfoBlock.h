#pragma once
// The parameters of a scroll bar, "minimum;maximum;line step;page step;page size;live", and the
// geometry of its parts: two arrows at the ends, the thumb standing for the page size, and the
// page areas either side of it.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class IVIControl;
class VIObj;

// Parts of a scroll bar or stepper under a point.
enum : nexa::sLONG {
  kPartNone = 0,
  kPartFirstArrow = 3,
  kPartSecondArrow = 4,
  kPartPageBefore = 5,
  kPartPageAfter = 6,
  kPartThumb = 7,
};

class VI_ScrollBarInfoBlock {
 public:
  VI_ScrollBarInfoBlock() = default;
  explicit VI_ScrollBarInfoBlock(IVIControl* control);
  // A bare drawing state: its title is the parameter string, its value the position.
  explicit VI_ScrollBarInfoBlock(const VIObj& obj);

  // Empty fields keep the defaults 0, 100, 1, 10, 0 and not live.
  void ParseParameters(const nexa::VString& text);
  nexa::sLONG GetValue() const;
  // How far the value moves above the minimum: maximum - page size - minimum, never below 0.
  nexa::sLONG GetRange() const;
  // The largest value: minimum + range, so that a scale not starting at 0 reaches its end.
  nexa::sLONG GetLargest() const { return minimum + GetRange(); }
  bool IsLive() const { return live; }

  // The rectangle of a part for the current value (empty for part 0); sets the track length.
  nexa::VRect GetPartRect(nexa::sLONG part);
  nexa::sLONG GetPartAt(nexa::GReal x, nexa::GReal y);

  IVIControl* control = nullptr;  // not owned
  nexa::VRect bounds;
  bool vertical = false;
  nexa::sLONG currentValue = 0;
  nexa::sLONG minimum = 0, maximum = 100, lineStep = 1, pageSize = 0, pageStep = 10;
  nexa::sLONG trackLength = 0;  // the pixels the thumb moves over
  bool live = false;
};
