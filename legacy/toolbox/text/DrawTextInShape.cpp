#include "legacy/toolbox/text/DrawTextInShape.h"

#include <unordered_map>

#include "platform/fundus/VString.h"
#include "platform/pictor/VFontMetrics.h"

namespace oldbox {

namespace {

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Widths as sums of character advances, each character measured once: wrapping then costs one
// pass over the text however long its words and lines are.
class ShapeMeasure {
 public:
  explicit ShapeMeasure(nexa::VGraphicContext* gc)
      : fMetrics(nexa::VRefPtr<nexa::VFont>::Adopt(gc->RetainFont()).Get(), gc) {}

  // The advance of the character at i; a surrogate pair counts on its first half.
  nexa::GReal Advance(const std::u16string& text, size_t i) {
    const char16_t c = text[i];
    if (IsLowSurrogate(c) && i > 0 && IsHighSurrogate(text[i - 1])) return 0;
    const bool pair = IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]);
    const uint32_t key = pair ? (uint32_t(c) << 16) | text[i + 1] : c;
    auto found = fAdvances.find(key);
    if (found != fAdvances.end()) return found->second;
    const nexa::GReal width = fMetrics.GetTextWidth(nexa::VString(std::u16string_view(&text[i], pair ? 2 : 1)));
    fAdvances.emplace(key, width);
    return width;
  }
  nexa::GReal Width(const std::u16string& text, size_t from, size_t to) {
    nexa::GReal width = 0;
    for (size_t i = from; i < to; ++i) width += Advance(text, i);
    return width;
  }

 private:
  nexa::VFontMetrics fMetrics;
  std::unordered_map<uint32_t, nexa::GReal> fAdvances;
};

struct ShapeLine {
  std::u16string text;
  nexa::GReal width = 0;
};

// The paragraph's lines within the width: whole words while they fit, a word alone wider than
// the width cut where its characters stop fitting (one character at least). A line is a piece
// of the paragraph between two of its spaces, so it is kept as its two ends.
void WrapParagraph(ShapeMeasure& measure, const std::u16string& paragraph, nexa::GReal width,
                   std::vector<ShapeLine>& out) {
  const nexa::GReal space = paragraph.find(u' ') == std::u16string::npos ? 0 : measure.Width(u" ", 0, 1);
  size_t lineStart = 0, lineEnd = 0;
  nexa::GReal lineWidth = 0;
  auto emit = [&](size_t end, nexa::GReal w) { out.push_back({paragraph.substr(lineStart, end - lineStart), w}); };
  size_t start = 0;
  bool any = false;
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(u' ', start);
    if (end == std::u16string::npos) end = paragraph.size();
    const nexa::GReal word = measure.Width(paragraph, start, end);
    if (any && lineWidth + space + word <= width) {
      lineEnd = end;
      lineWidth += space + word;
    } else {
      if (any) emit(lineEnd, lineWidth);
      lineStart = start, lineEnd = end, lineWidth = word;
    }
    any = true;
    // Only a line of one word can be too wide: it is cut, each character looked at once.
    while (lineEnd - lineStart > 1 && lineWidth > width) {
      size_t fits = lineStart + 1;
      nexa::GReal taken = measure.Advance(paragraph, lineStart);
      while (fits + 1 < lineEnd) {
        const nexa::GReal next = measure.Advance(paragraph, fits);
        if (next > 0 && taken + next > width) break;
        taken += next;
        ++fits;
      }
      // A surrogate pair stays whole.
      if (fits < lineEnd && IsLowSurrogate(paragraph[fits]) && fits + 1 < lineEnd) ++fits;
      emit(fits, taken);
      lineWidth -= taken;
      lineStart = fits;
    }
    start = end + 1;
  }
  emit(lineEnd, lineWidth);
}

}  // namespace

std::vector<VShapeTextLine> LayoutTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment,
                                              const nexa::VRect& shape) {
  std::vector<VShapeTextLine> laid;
  if (!gc) return laid;
  ShapeMeasure measure(gc);
  std::vector<ShapeLine> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    WrapParagraph(measure, text.substr(start, end - start), shape.GetWidth(), lines);
    // A carriage return and line feed end one line.
    if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  nexa::VRect box;
  gc->GetTextBounds(nexa::VString("Ag"), box);
  const nexa::GReal ascent = -box.GetTop(), lineHeight = box.GetHeight() + 1;
  nexa::GReal baseline = shape.GetTop() + ascent;
  for (ShapeLine& line : lines) {
    if (!laid.empty() && baseline - ascent >= shape.GetBottom()) break;
    nexa::GReal x = shape.GetLeft();
    if (alignment == 1) x += (shape.GetWidth() - line.width) / 2;
    else if (alignment == 2) x = shape.GetRight() - line.width;
    laid.push_back({std::move(line.text), x, baseline});
    baseline += lineHeight;
  }
  return laid;
}

void DrawTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment, const nexa::VRect& shape) {
  const std::vector<VShapeTextLine> lines = LayoutTextInShape(gc, text, alignment, shape);
  if (lines.empty()) return;
  // What does not fit the shape (the first line of a shape too low for it, a character wider
  // than it) is cut at its edges, so that it never covers what lies around.
  gc->SaveClip();
  gc->ClipRect(shape);
  for (const VShapeTextLine& line : lines)
    if (!line.text.empty()) gc->DrawText(nexa::VString(std::u16string_view(line.text)), nexa::VPoint(line.x, line.baseline));
  gc->RestoreClip();
}

}  // namespace oldbox
