#include "plugins/chart/render/ChartLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qzchart {

using vuzorere::QDClamp16;
using vuzorere::QDRect;

namespace {
constexpr size_t kAxisNumberRoom = 10;

void TrimDecimalZeros(std::string& text) {
  if (text.find('.') == std::string::npos) return;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
}
}  // namespace

std::string FormatAxisNumber(double v, double step) {
  if (!std::isfinite(v)) return "?";
  const bool usableStep = step > 0 && std::isfinite(step);
  if (usableStep && std::fabs(v) < step * 1e-9) v = 0;
  int decimals = 0;
  if (usableStep && step < 1) decimals = std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string text = buf;
  const bool lostDigits = v != 0 && std::stod(text) == 0;
  if (text.size() <= kAxisNumberRoom && !lostDigits) return text;
  // As many significant digits as tell the steps apart, at least one.
  int digits = 1;
  if (usableStep && v != 0)
    digits = std::clamp(int(std::floor(std::log10(std::fabs(v)) + 1e-9) - std::floor(std::log10(step) + 1e-9)) + 1, 1, 6);
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  text = buf;
  // 1.50e+300 reads as 1.5e+300.
  const size_t e = text.find('e');
  std::string mantissa = text.substr(0, e), exponent = text.substr(e);
  TrimDecimalZeros(mantissa);
  return mantissa + exponent;
}

bool CategoryLabelDrawn(int32_t k, int32_t n, int32_t interval) {
  if (interval <= 1 || k == n) return true;
  return (k - 1) % interval == 0 && n - k > interval / 2;
}

int32_t AutoCategoryInterval(int32_t n, int32_t axisLength, int32_t largestExtent) {
  if (n <= 0 || largestExtent <= 0) return 1;
  const int32_t fit = std::max(axisLength, 0) / largestExtent;
  if (fit >= n) return 1;
  return fit == 0 ? n : n / fit + 1;
}

std::string PercentText(double part, double whole) {
  if (!(whole > 0) || !std::isfinite(whole) || !std::isfinite(part)) return "0%";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", part / whole * 100);
  std::string text = buf;
  TrimDecimalZeros(text);
  if (text == "-0") text = "0";
  return text + "%";
}

std::string DataLabelText(int content, int orientation, const std::string& valueText, const std::string& categoryText,
                          double value, double categoryMagnitude) {
  switch (content) {
    case 0: return valueText;
    case 1: return PercentText(value, categoryMagnitude);
    case 2: return categoryText;
    case 3:
    case 4: {
      const std::string head = content == 3 ? valueText : categoryText;
      return head + (orientation == 0 ? "\r " : " ") + "(" + PercentText(value, categoryMagnitude) + ")";
    }
    default: return valueText;
  }
}

QDRect PlaceDataLabel(const QDRect& a, int32_t w, int32_t h, int position, bool negative, bool horizontal,
                      int32_t axisPosition) {
  if (negative) {
    static const int kSwapped[] = {0, 2, 1, 5, 4, 3};
    if (position >= 1 && position <= 5) position = kSwapped[position];
  }
  int32_t top = a.top, left = a.left;
  if (horizontal) {
    top = a.top + ((a.Height() - h) >> 1);
    switch (position) {
      case 1: left = a.right; break;
      case 2: left = a.left - w; break;
      case 3: left = a.right - w; break;
      case 5: left = a.left; break;
      case 6: left = axisPosition - w / 2; break;
      default: left = a.left + (a.Width() - w) / 2; break;
    }
  } else {
    switch (position) {
      case 1: top = a.top - h - 3; break;
      case 2: top = a.bottom + 3; break;
      case 3: top = a.top; break;
      case 5: top = a.bottom - h; break;
      case 6: top = axisPosition - h / 2; break;
      case 10: top = a.bottom; break;
      default: top = a.top + (a.Height() - h) / 2; break;
    }
    left = position == 8 ? a.left - w : position == 9 ? a.right : a.left + (a.Width() - w) / 2;
  }
  return QDRect{QDClamp16(top), QDClamp16(left), QDClamp16(top + h), QDClamp16(left + w)};
}

}  // namespace qzchart
