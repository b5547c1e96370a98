#include "plugins/chart/render/ChartProtocol.h"

namespace qzchart {

namespace {

enum Procedure { kNoProc, kAreaProc, kColumnProc, kPictureProc, kLineProc, kPieProc, kPolarProc, kXYProc,
                 kColumn3DProc, kLine3DProc, kArea3DProc, kSurface3DProc, kTriangle3DProc, kSpike3DProc };

Procedure ProcedureOf(uint8_t type) {
  switch (type) {
    case 1: return kAreaProc;
    case 2: return kColumnProc;
    case 3: return kPictureProc;
    case 4:
    case 5: return kLineProc;
    case 6: return kPieProc;
    case 7: return kPolarProc;
    case 8:
    case 80: return kXYProc;
    case 100: return kColumn3DProc;
    case 101: return kLine3DProc;
    case 102: return kArea3DProc;
    case 103: return kSurface3DProc;
    case 104: return kTriangle3DProc;
    case 105: return kSpike3DProc;
    default: return kNoProc;
  }
}

template <typename... P>
bool OneOf(Procedure p, P... of) {
  return ((p == of) || ...);
}

}  // namespace

bool ChartTypeAnswers(uint8_t type, int16_t message) {
  const Procedure p = ProcedureOf(type);
  if (p == kNoProc) return false;
  if ((message >= 1 && message <= 5) || (message >= 7 && message <= 9) || (message >= 11 && message <= 22) ||
      (message >= 25 && message <= 29))
    return true;
  switch (message) {
    case kOffsetTypeData: return OneOf(p, kColumnProc, kPictureProc, kLineProc, kPieProc);
    case kRunOptionsDialog: return p != kPolarProc;
    case kGetElementPicture:
    case kSetElementPicture: return p == kPictureProc;
    case kGetDepth:
    case kSetDepth: return OneOf(p, kAreaProc, kColumnProc) || type == 4;  // the point chart (5) has no depth
    case kGetDataLabelFormat:
    case kSetDataLabelFormat: return OneOf(p, kColumnProc, kPictureProc, kLineProc, kPieProc, kXYProc);
    case kGetTip:
    case kGetTipOptions:
    case kSetTipOptions: return OneOf(p, kColumnProc, kPictureProc, kLineProc, kPieProc, kPolarProc, kXYProc, kColumn3DProc, kTriangle3DProc, kSpike3DProc);
    default: return false;
  }
}

}  // namespace qzchart
