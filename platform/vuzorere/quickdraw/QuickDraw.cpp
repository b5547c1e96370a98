#include "platform/vuzorere/quickdraw/QuickDraw.h"

#include <algorithm>

namespace vuzorere {

int16_t QDClamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

QDRect QDUnionRect(const QDRect& a, const QDRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

QDRect QDInsetRect(const QDRect& r, int32_t dh, int32_t dv) {
  return QDRect{QDClamp16(int32_t(r.top) + dv), QDClamp16(int32_t(r.left) + dh), QDClamp16(int32_t(r.bottom) - dv),
                QDClamp16(int32_t(r.right) - dh)};
}

namespace {
struct FontEntry {
  int16_t number;
  const char* name;
};
constexpr FontEntry kFonts[] = {{kFontSystem, "System"},     {kFontApplication, "Application"},
                                {kFontNewYork, "New York"},  {kFontGeneva, "Geneva"},
                                {kFontMonaco, "Monaco"},     {kFontTimes, "Times"},
                                {kFontHelvetica, "Helvetica"}, {kFontCourier, "Courier"}};
}  // namespace

std::string QDFontName(int16_t font) {
  for (const FontEntry& f : kFonts)
    if (f.number == font) return f.name;
  return {};
}

int16_t QDFontNumberOfName(const std::string& name) {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
  };
  for (const FontEntry& f : kFonts)
    if (lower(f.name) == lower(name)) return f.number;
  return -1;
}

}  // namespace vuzorere
