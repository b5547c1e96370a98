#pragma once
// The style of a text object: one run over the whole text, kept in the text's style block in
// the scrap layout (a 16-bit run count, then per run: start, line height, ascent, font, face,
// a filler byte, size and the colour as three 16-bit components).
#include <cstdint>

#include "plugins/chart/document/ChartModel.h"

namespace qzchart {

struct TextStyle {
  int16_t font = 1, size = 12, face = 0;
  uint32_t colour = 0;  // the model's form: red, green, blue in the top three bytes
  int8_t justification = 0;  // 0 left, 1 centre, -1 right
};

TextStyle DefaultTextStyle(const ChartDocument& d);
void SetDefaultTextStyle(ChartDocument& d, const TextStyle& s);
// The first run's style (the defaults of a new document when the text has no style block);
// the justification is the text's own.
TextStyle TextStyleOf(const TextData& t);
void SetTextStyle(TextData& t, const TextStyle& s);

}  // namespace qzchart
