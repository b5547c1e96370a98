#include "platform/pictor/VColor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

constexpr uBYTE kStdColors[VColor::COLOR_STD_COUNT][3] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {128, 128, 128}, {0, 160, 0},     {0, 0, 255},
    {212, 208, 200}, {255, 255, 0}, {255, 128, 0},   {128, 0, 128},   {128, 64, 0},    {64, 64, 64},
    {0, 255, 255},   {255, 0, 255}, {204, 224, 255}, {0, 0, 128},
};

struct NamedColor {
  const char* name;
  uLONG rgb;
};
constexpr NamedColor kCSSNames[] = {
    {"black", 0x000000},  {"silver", 0xC0C0C0}, {"gray", 0x808080},    {"grey", 0x808080},   {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000},    {"purple", 0x800080},  {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},
    {"green", 0x008000},  {"lime", 0x00FF00},   {"olive", 0x808000},   {"yellow", 0xFFFF00}, {"navy", 0x000080},
    {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},    {"cyan", 0x00FFFF},   {"orange", 0xFFA500},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "r, g, b[, a]" inside the parentheses; components 0..255 (or percentages), alpha 0..1.
bool ParseComponents(const std::string& inner, bool withAlpha, VColor& out) {
  double v[4] = {0, 0, 0, 1};
  const int count = withAlpha ? 4 : 3;
  const char* p = inner.c_str();
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    double d = std::strtod(p, &end);
    if (end == p || !std::isfinite(d)) return false;
    p = end;
    while (*p == ' ') ++p;
    if (*p == '%' && i < 3) {
      d = d * 255 / 100;
      ++p;
      while (*p == ' ') ++p;
    }
    v[i] = d;
    if (i + 1 < count) {
      if (*p != ',') return false;
      ++p;
    }
  }
  while (*p == ' ') ++p;
  if (*p) return false;
  auto clamp255 = [](double d) { return uBYTE(std::lround(std::clamp(d, 0.0, 255.0))); };
  out.SetColor(clamp255(v[0]), clamp255(v[1]), clamp255(v[2]), clamp255(v[3] * 255));
  return true;
}

}  // namespace

void VColor::GetColor(uWORD& red, uWORD& green, uWORD& blue) const {
  red = uWORD(fRed * 257);
  green = uWORD(fGreen * 257);
  blue = uWORD(fBlue * 257);
}

void VColor::SetColor16(uWORD red, uWORD green, uWORD blue) { SetColor(uBYTE(red >> 8), uBYTE(green >> 8), uBYTE(blue >> 8)); }

uLONG VColor::GetRGBAColor() const { return uLONG(fAlpha) << 24 | uLONG(fRed) << 16 | uLONG(fGreen) << 8 | fBlue; }

void VColor::FromRGBAColor(uLONG rgba) {
  SetColor(uBYTE(rgba >> 16), uBYTE(rgba >> 8), uBYTE(rgba), uBYTE(rgba >> 24));
}

uLONG VColor::GetRGBColor() const { return GetRGBAColor() & 0x00FFFFFF; }

void VColor::FromRGBColor(uLONG rgb) { FromRGBAColor(0xFF000000 | rgb); }

uLONG VColor::WIN_ToCOLORREF() const { return uLONG(fBlue) << 16 | uLONG(fGreen) << 8 | fRed; }

void VColor::WIN_FromCOLORREF(uLONG colorRef) { SetColor(uBYTE(colorRef), uBYTE(colorRef >> 8), uBYTE(colorRef >> 16)); }

void VColor::FromStdColor(StdColor color) {
  if (color < 0 || color >= COLOR_STD_COUNT) {
    SetColor(0, 0, 0);
    return;
  }
  SetColor(kStdColors[color][0], kStdColors[color][1], kStdColors[color][2]);
}

bool VColor::FromCSSColor(const VString& text) {
  std::string s = text.ToUTF8();
  s.erase(0, s.find_first_not_of(" \t\r\n"));
  s.erase(s.find_last_not_of(" \t\r\n") + 1);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (!s.empty() && s[0] == '#') {
    const std::string hex = s.substr(1);
    for (char c : hex)
      if (HexDigit(c) < 0) return false;
    auto byteAt = [&](size_t i) { return uBYTE(HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])); };
    if (hex.size() == 3) {
      SetColor(uBYTE(HexDigit(hex[0]) * 17), uBYTE(HexDigit(hex[1]) * 17), uBYTE(HexDigit(hex[2]) * 17));
      return true;
    }
    if (hex.size() == 6 || hex.size() == 8) {
      SetColor(byteAt(0), byteAt(2), byteAt(4), hex.size() == 8 ? byteAt(6) : 255);
      return true;
    }
    return false;
  }
  for (const char* prefix : {"rgba(", "rgb("}) {
    const size_t n = std::strlen(prefix);
    if (s.compare(0, n, prefix) == 0 && s.size() > n && s.back() == ')') {
      VColor c;
      if (!ParseComponents(s.substr(n, s.size() - n - 1), n == 5, c)) return false;
      *this = c;
      return true;
    }
  }
  if (s == "transparent") {
    SetColor(0, 0, 0, 0);
    return true;
  }
  for (const NamedColor& named : kCSSNames)
    if (s == named.name) {
      FromRGBColor(named.rgb);
      return true;
    }
  return false;
}

void VColor::ToCSSColor(VString& out) const {
  char buf[16];
  if (IsOpaque())
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", fRed, fGreen, fBlue);
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", fRed, fGreen, fBlue, fAlpha);
  out = VString(buf);
}

void VColor::SaveToBag(VValueBag& bag) const {
  bag.SetLong(VString("red"), fRed);
  bag.SetLong(VString("green"), fGreen);
  bag.SetLong(VString("blue"), fBlue);
  bag.SetLong(VString("alpha"), fAlpha);
}

bool VColor::LoadFromBag(const VValueBag& bag) {
  sLONG r = 0, g = 0, b = 0, a = 255;
  if (!bag.GetLong(VString("red"), r) || !bag.GetLong(VString("green"), g) || !bag.GetLong(VString("blue"), b))
    return false;
  bag.GetLong(VString("alpha"), a);
  auto clamp = [](sLONG v) { return uBYTE(std::clamp(v, sLONG(0), sLONG(255))); };
  SetColor(clamp(r), clamp(g), clamp(b), clamp(a));
  return true;
}

}  // namespace nexa
