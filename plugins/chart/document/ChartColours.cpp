#include "plugins/chart/document/ChartColours.h"

namespace qzchart {

using vuzorere::QDColor;

namespace {
struct Classic {
  int16_t code;
  QDColor rgb;
};
constexpr Classic kClassics[] = {
    {33, {0, 0, 0}},           {30, {65535, 65535, 65535}}, {205, {56683, 2242, 1698}}, {341, {0, 32768, 4528}},
    {409, {0, 0, 54272}},      {273, {577, 43860, 60159}},  {137, {62167, 2134, 34028}}, {69, {64512, 62333, 1327}},
};
}  // namespace

QDColor RgbFromPacked(uint32_t packed) {
  return QDColor{uint16_t(((packed >> 24) & 0xFF) * 257), uint16_t(((packed >> 16) & 0xFF) * 257),
                 uint16_t(((packed >> 8) & 0xFF) * 257)};
}

uint32_t PackedFromRgb(const QDColor& rgb) {
  return uint32_t(rgb.red >> 8) << 24 | uint32_t(rgb.green >> 8) << 16 | uint32_t(rgb.blue >> 8) << 8;
}

int16_t ClassicColourOf(const QDColor& rgb) {
  for (const Classic& c : kClassics)
    if (c.rgb == rgb) return c.code;
  return 0;
}

QDColor RgbOfClassic(int16_t code) {
  for (const Classic& c : kClassics)
    if (c.code == code) return c.rgb;
  return QDColor{};
}

uint32_t PackedOfClassic(int16_t code) { return PackedFromRgb(RgbOfClassic(code)); }

uint32_t PackedOfColourTable(int32_t index) {
  auto packed = [](uint32_t r, uint32_t g, uint32_t b) { return r << 24 | g << 16 | b << 8; };
  if (index < 1 || index > kColourTableSize) return 0;
  if (index <= 215) {
    const int32_t n = index - 1;
    return packed(0xFF - 0x33 * uint32_t(n / 36), 0xFF - 0x33 * uint32_t(n / 6 % 6), 0xFF - 0x33 * uint32_t(n % 6));
  }
  if (index == kColourTableSize) return 0;
  // The ramps leave out the cube's levels: EE, DD, BB, AA, 88, 77, 55, 44, 22, 11.
  static constexpr uint32_t kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  const int32_t ramp = (index - 216) / 10;
  const uint32_t level = kRamp[(index - 216) % 10];
  switch (ramp) {
    case 0: return packed(level, 0, 0);
    case 1: return packed(0, level, 0);
    case 2: return packed(0, 0, level);
    default: return packed(level, level, level);
  }
}

int32_t ColourTableIndexOf(uint32_t packed) {
  for (int32_t i = 1; i <= kColourTableSize; ++i)
    if (PackedOfColourTable(i) == (packed & 0xFFFFFF00u)) return i;
  return 0;
}

}  // namespace qzchart
