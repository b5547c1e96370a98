#include "plugins/host/PluginHostTextBox.h"

#include <algorithm>

#include "platform/vuzorere/Ports.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "plugins/host/PluginHostRecords.h"

namespace {

constexpr char kReturn = '\r';
constexpr size_t kOneLineLimit = 1000;

int32_t WidthOf(const vuzorere::QDPort& port, const std::string& text, size_t first, size_t count) {
  if (count == 0) return 0;
  return port.TextWidth(vuzorere::MacRomanToUTF8(reinterpret_cast<const uint8_t*>(text.data()) + first, count));
}

// The most characters from first, of at most count, whose width is within the width. No glyph is
// narrower than a pixel: a long paragraph is searched only as far as the width reaches.
size_t FittingCount(const vuzorere::QDPort& port, const std::string& text, size_t first, size_t count, int32_t width) {
  size_t low = 0, high = std::min(count, size_t(std::max(width, 0)));
  while (low < high) {
    const size_t middle = low + (high - low + 1) / 2;
    if (WidthOf(port, text, first, middle) <= width) low = middle;
    else high = middle - 1;
  }
  return low;
}

int32_t LineHeight(const vuzorere::QDFontInfo& font) { return font.ascent + font.descent + font.leading + 1; }

// Left-aligned lines start one pixel in; 1 centres, the other values below 1 align to the right.
int32_t JustifiedOffset(int16_t justification, int32_t boxWidth, int32_t lineWidth) {
  if (justification == 1) return (boxWidth - lineWidth) / 2;
  if (justification < 0 && justification != -2) return boxWidth - lineWidth;
  return 1;
}

std::string TextOf(const QzHostCallBlock& b) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (b.textSize < 1 || !ReadPluginBlock(b.textHandle, data, size) || !data) return std::string();
  return std::string(reinterpret_cast<const char*>(data), std::min(size, size_t(b.textSize)));
}

void DrawLine(vuzorere::QDPort& port, const std::string& text, const TextBoxLine& line, int32_t h, int32_t v) {
  port.MoveTo(int16_t(h), int16_t(v));
  port.DrawString(vuzorere::MacRomanToUTF8(reinterpret_cast<const uint8_t*>(text.data()) + line.first, line.count));
}

// 534.
void DrawTextBox(const QzHostCallBlock& b) {
  vuzorere::GrafPtr current = nullptr;
  vuzorere::GetPort(&current);
  const std::string text = TextOf(b);
  if (!current || text.empty()) return;
  vuzorere::QDPort& port = current->port;
  const int32_t top = b.long2, left = b.long1, bottom = b.long4, right = b.long3, width = right - left;
  const int16_t justification = b.shortValue;
  const vuzorere::QDFontInfo font = port.GetFontInfo();
  const int32_t height = LineHeight(font);
  if (height * 3 / 2 < bottom - top) {
    const bool trim = justification != -2 && justification != 0;
    int32_t baseline = top + font.ascent;
    for (const TextBoxLine& line : WrapTextBoxLines(port, text, width, trim)) {
      if (baseline >= bottom) break;
      DrawLine(port, text, line, left + JustifiedOffset(justification, width, WidthOf(port, text, line.first, line.count)),
               baseline);
      baseline += height;
    }
    return;
  }
  // A box one line high: the first line only, cut to the width, never wrapped.
  const size_t end = std::min({text.find(kReturn), text.size(), kOneLineLimit});
  const TextBoxLine line{0, FittingCount(port, text, 0, end, width)};
  DrawLine(port, text, line, left + JustifiedOffset(justification, width, WidthOf(port, text, 0, line.count)),
           top + font.ascent);
}

// 538.
void MeasureTextBox(QzHostCallBlock& b) {
  vuzorere::GrafPtr current = nullptr;
  vuzorere::GetPort(&current);
  const vuzorere::QDPort unported;
  const vuzorere::QDPort& port = current ? current->port : unported;
  const int32_t height = LineHeight(port.GetFontInfo());
  const std::string text = TextOf(b);
  b.param1 = b.param2 = 0;
  b.param3 = height;
  if (b.long1 <= 0 || text.empty()) return;
  int32_t widest = 0;
  const std::vector<TextBoxLine> lines = WrapTextBoxLines(port, text, b.long1, false);
  for (const TextBoxLine& line : lines) widest = std::max(widest, WidthOf(port, text, line.first, line.count));
  b.param1 = int16_t(std::min<int32_t>(widest + 1, INT16_MAX));
  b.param2 = int16_t(std::min<int64_t>(int64_t(lines.size()) * height, INT16_MAX));
}

}  // namespace

std::vector<TextBoxLine> WrapTextBoxLines(const vuzorere::QDPort& port, const std::string& text, int32_t width,
                                          bool trimBrokenLines) {
  std::vector<TextBoxLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(kReturn, at), text.size());
    const size_t whole = end - at;
    size_t count = FittingCount(port, text, at, whole, width);
    const bool broken = count < whole;
    if (broken) {
      // Back to the last word break; a word wider than the box is cut, by one character at least.
      size_t fit = count;
      if (text[at + count] != ' ') {
        while (fit > 0 && text[at + fit - 1] != ' ') --fit;
      }
      count = fit > 0 ? fit : std::max<size_t>(count, 1);
    }
    size_t shown = count;
    if (broken && trimBrokenLines)
      while (shown > 0 && text[at + shown - 1] == ' ') --shown;
    lines.push_back(TextBoxLine{at, shown});
    at += count;
    if (!broken) {
      if (at < text.size()) ++at;  // the carriage return
    } else {
      while (at < text.size() && uint8_t(text[at]) < uint8_t('!')) ++at;
    }
  }
  return lines;
}

bool DispatchTextBoxSelector(int16_t selector, QzHostCallBlock& block) {
  switch (selector) {
    case 534: DrawTextBox(block); return true;
    case 538: MeasureTextBox(block); return true;
    default: return false;
  }
}
