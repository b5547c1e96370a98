#pragma once
// The drawing side of the compatibility layer: the records of the old port model (rectangles
// and points of 16-bit pixels, 8x8 patterns, 16-bit colour components, transfer modes) shared
// by the port, the picture recorder and the Cairo player.
#include <cstdint>
#include <string>

namespace vuzorere {

struct QDRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t Width() const { return int32_t(right) - left; }
  int32_t Height() const { return int32_t(bottom) - top; }
  bool IsEmpty() const { return bottom <= top || right <= left; }
  bool Contains(int32_t h, int32_t v) const { return h >= left && h < right && v >= top && v < bottom; }
  bool operator==(const QDRect&) const = default;
};

struct QDPoint {
  int16_t v = 0, h = 0;
  bool operator==(const QDPoint&) const = default;
};

struct QDPattern {
  uint8_t rows[8] = {};  // one byte per row, the high bit leftmost
  bool operator==(const QDPattern&) const = default;
};

struct QDColor {
  uint16_t red = 0, green = 0, blue = 0;
  bool operator==(const QDColor&) const = default;
};

// Transfer modes of the pattern operations.
// kHidden draws nothing: a recording keeps the operation for a printer that acts on the picture
// comments around it.
enum QDMode : uint8_t { kPatCopy = 8, kPatOr = 9, kPatXor = 10, kPatBic = 11, kHidden = 23 };

// Text face bits.
enum QDFace : uint8_t { kFaceBold = 1, kFaceItalic = 2, kFaceUnderline = 4 };

// Font numbers the layer knows; any other number draws with the application font.
enum QDFontNumber : int16_t { kFontSystem = 0, kFontApplication = 1, kFontNewYork = 2, kFontGeneva = 3,
                              kFontMonaco = 4, kFontTimes = 20, kFontHelvetica = 21, kFontCourier = 22 };

constexpr QDPattern kPatternBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr QDPattern kPatternWhite{};
constexpr QDPattern kPatternGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr QDColor kColorBlack{};
constexpr QDColor kColorWhite{0xFFFF, 0xFFFF, 0xFFFF};

// Angles of arcs: degrees clockwise from 12 o'clock.
QDRect QDUnionRect(const QDRect& a, const QDRect& b);  // an empty side is ignored
QDRect QDInsetRect(const QDRect& r, int32_t dh, int32_t dv);
int16_t QDClamp16(int64_t v);

// Font names of the font numbers the layer knows ("" for any other number), and the number of
// a name (-1 when no font has it); names compare without regard to case.
std::string QDFontName(int16_t font);
int16_t QDFontNumberOfName(const std::string& name);

}  // namespace vuzorere
