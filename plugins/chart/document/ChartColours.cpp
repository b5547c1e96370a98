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

}  // namespace qzchart
