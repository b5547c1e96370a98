#pragma once
// The messages through which everything reaches a chart type, and which of them each type
// answers. A message a type does not answer gives error 55 and changes nothing.
#include <cstdint>

namespace qzchart {

enum ChartMessage : int16_t {
  kCreateTypeData = 1, kDisposeTypeData = 2, kCheckTypeData = 3, kCopyTypeData = 4, kDrawMessage = 5,
  kOffsetTypeData = 6, kDrawSelection = 7, kGetTypeOptions = 8, kSetTypeOptions = 9, kRunOptionsDialog = 10,
  kMarkChanged = 11, kRelayout = 12, kSetData = 13, kRecomputeBounds = 14, kIsHorizontal = 15, kHitTest = 16,
  kGetLineStyle = 17, kSetLineStyle = 18, kGetFillStyle = 19, kSetFillStyle = 20, kGetTextStyle = 21,
  kSetTextStyle = 22, kGetElementPicture = 23, kSetElementPicture = 24, kDragSelection = 25, kGetSelection = 26,
  kSaveTypeOptions = 27, kGetMenuMask = 28, kUndo = 29, kGetDepth = 30, kSetDepth = 31, kGetDataLabelFormat = 32,
  kSetDataLabelFormat = 33, kGetTip = 35, kGetTipOptions = 36, kSetTipOptions = 37
};

constexpr int16_t kMessageNotAnswered = 55;

// Whether the procedure of the chart type answers the message. Codes 4 and 5 share the line
// procedure (the point chart, 5, without depth), 8 and 80 the XY one; a code of no type answers
// nothing.
bool ChartTypeAnswers(uint8_t type, int16_t message);

}  // namespace qzchart
