#pragma once
// Failed password checks of the language, counted process-wide: the third failure within 600
// ticks of the first of its series makes the caller wait 600 ticks; each third failure starts a
// new series.
#include "platform/fundus/Kernel.h"

class VLoginThrottle {
 public:
  static constexpr nexa::uLONG kWindowTicks = 600;
  static constexpr nexa::uLONG kDelayTicks = 600;

  // Counts a failure at `now` (ticks); whether the caller is to wait kDelayTicks.
  bool RecordFailure(nexa::uLONG now) {
    if (fCount == 0) fFirst = now;
    if (++fCount < 3) return false;
    fCount = 0;
    return now - fFirst <= kWindowTicks;
  }
  // The program's one counter.
  static VLoginThrottle& Shared() {
    static VLoginThrottle shared;
    return shared;
  }

 private:
  nexa::sLONG fCount = 0;
  nexa::uLONG fFirst = 0;
};
