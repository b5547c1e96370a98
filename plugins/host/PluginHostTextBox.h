#pragma once
// Text wrapped in a box for plug-ins, in the current port of the compatibility layer and its
// font: drawn (534: the text block in textHandle, its length in textSize, the box in long2 top,
// long1 left, long4 bottom, long3 right, the justification in shortValue) or measured at a width
// (538: the width in long1; param1 the widest line and one pixel, param2 the height of all the
// lines, param3 the height of one). Text in the Mac character set.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/sdk/QzPluginInterface.h"

namespace vuzorere {
class QDPort;
}

// A wrapped text's lines, first character and length each, broken at the carriage returns and
// at the last word break that fits the width (a word wider than the box is cut).
struct TextBoxLine {
  size_t first = 0, count = 0;
};
std::vector<TextBoxLine> WrapTextBoxLines(const vuzorere::QDPort& port, const std::string& macText, int32_t width,
                                          bool trimBrokenLines);

// True when the selector is one of these (the block then holds the answer).
bool DispatchTextBoxSelector(int16_t selector, QzHostCallBlock& block);
