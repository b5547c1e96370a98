#include "reports/quick_report/editor/CQRBreakSpacingDelegate.h"

using namespace nexa;

CQRBreakSpacingDelegate::Variables CQRBreakSpacingDelegate::DialogOpened() const {
  Variables v;
  v.rAddSpace = fInitial != 0 && fInitial < 30000 ? 1 : 0;
  v.rPageBreak = fInitial >= 30000 ? 1 : 0;
  v.rDoNothing = fInitial == 0 ? 1 : 0;
  if (v.rAddSpace) {
    v.qExtraPoints = fInitial > 0 ? 1 : 0;
    v.qPercent = fInitial < 0 ? 1 : 0;
    v.vExtraPoints = fInitial > 0 ? fInitial : 0;
    v.vPercent = fInitial < 0 ? -fInitial : 0;
  } else {
    v.qExtraPoints = 1;
  }
  return v;
}

void CQRBreakSpacingDelegate::DialogAccepted(const Variables& v) {
  if (v.rDoNothing) fResult = 0;
  else if (v.rPageBreak) fResult = 32000;
  else fResult = sWORD(v.qExtraPoints ? v.vExtraPoints : -v.vPercent);
}
