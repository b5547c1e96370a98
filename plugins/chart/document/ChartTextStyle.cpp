#include "plugins/chart/document/ChartTextStyle.h"

namespace qzchart {

namespace {
constexpr size_t kRunSize = 20;
}  // namespace

TextStyle DefaultTextStyle(const ChartDocument& d) {
  const uint8_t* r = d.rec.data();
  TextStyle s;
  s.font = GetAt<int16_t>(r, doc::kDefaultTextFont);
  s.size = GetAt<int16_t>(r, doc::kDefaultTextSize);
  s.face = GetAt<int16_t>(r, doc::kDefaultTextFace);
  s.colour = GetAt<uint32_t>(r, doc::kDefaultTextColor);
  s.justification = int8_t(r[doc::kDefaultTextJust]);
  return s;
}

void SetDefaultTextStyle(ChartDocument& d, const TextStyle& s) {
  uint8_t* r = d.rec.data();
  SetAt<int16_t>(r, doc::kDefaultTextFont, s.font);
  SetAt<int16_t>(r, doc::kDefaultTextSize, s.size);
  SetAt<int16_t>(r, doc::kDefaultTextFace, s.face);
  SetAt<uint32_t>(r, doc::kDefaultTextColor, s.colour);
  r[doc::kDefaultTextJust] = uint8_t(s.justification);
}

TextStyle TextStyleOf(const TextData& t) {
  TextStyle s;
  s.justification = t.alignment;
  const Bytes& b = t.styles.bytes;
  if (!t.styles.present || b.size() < 2 + kRunSize || GetAt<int16_t>(b.data(), 0) < 1) return s;
  const uint8_t* run = b.data() + 2;
  s.font = GetAt<int16_t>(run, 8);
  s.face = run[10];
  s.size = GetAt<int16_t>(run, 12);
  s.colour = uint32_t(GetAt<uint16_t>(run, 14) >> 8) << 24 | uint32_t(GetAt<uint16_t>(run, 16) >> 8) << 16 |
             uint32_t(GetAt<uint16_t>(run, 18) >> 8) << 8;
  return s;
}

void SetTextStyle(TextData& t, const TextStyle& s) {
  Bytes b(2 + kRunSize, 0);
  SetAt<int16_t>(b.data(), 0, 1);
  uint8_t* run = b.data() + 2;
  SetAt<int16_t>(run, 4, int16_t(s.size + s.size / 4 + 1));  // line height
  SetAt<int16_t>(run, 6, s.size);                             // ascent
  SetAt<int16_t>(run, 8, s.font);
  run[10] = uint8_t(s.face);
  SetAt<int16_t>(run, 12, s.size);
  SetAt<uint16_t>(run, 14, uint16_t(((s.colour >> 24) & 0xFF) * 257));
  SetAt<uint16_t>(run, 16, uint16_t(((s.colour >> 16) & 0xFF) * 257));
  SetAt<uint16_t>(run, 18, uint16_t(((s.colour >> 8) & 0xFF) * 257));
  t.styles = Block::Of(b);
  t.alignment = s.justification;
}

}  // namespace qzchart
