#pragma once
// What the break spacing dialog shows and gives back. A break row's spacing: 0 nothing after it,
// 30000 and more a new page (written back as 32000), other positive values points, negative
// values that percentage of the break line.
#include "platform/fundus/Kernel.h"

class CQRBreakSpacingDelegate {
 public:
  explicit CQRBreakSpacingDelegate(nexa::sWORD value) : fResult(value), fInitial(value) {}

  // The form's variables when it opens.
  struct Variables {
    nexa::sLONG rAddSpace = 0, rPageBreak = 0, rDoNothing = 0;
    nexa::sLONG qExtraPoints = 0, qPercent = 0, vExtraPoints = 0, vPercent = 0;
  };
  Variables DialogOpened() const;
  // The result from the variables as the user left them.
  void DialogAccepted(const Variables& variables);
  nexa::sWORD GetResult() const { return fResult; }

 private:
  nexa::sWORD fResult, fInitial;
};

// The break spacing dialog (form "DAZ Break Properties") on a spacing value; when accepted the
// value takes the result. Whether it was accepted.
bool ShowBreakSpacingDialog(nexa::sWORD& value);
