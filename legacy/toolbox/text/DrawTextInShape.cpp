#include "legacy/toolbox/text/DrawTextInShape.h"

#include "platform/fundus/VString.h"

namespace oldbox {

namespace {

nexa::GReal Width(nexa::VGraphicContext* gc, const std::u16string& text) {
  return text.empty() ? 0 : gc->GetTextWidth(nexa::VString(std::u16string_view(text)));
}

// The paragraph's lines within the width: whole words while they fit, a word alone wider than
// the width cut where its characters stop fitting (one character at least).
void WrapParagraph(nexa::VGraphicContext* gc, const std::u16string& paragraph, nexa::GReal width,
                   std::vector<std::u16string>& out) {
  std::u16string line;
  auto flushLongWord = [&]() {
    while (line.size() > 1 && Width(gc, line) > width) {
      size_t fits = 1;
      while (fits + 1 < line.size() && Width(gc, line.substr(0, fits + 1)) <= width) ++fits;
      out.push_back(line.substr(0, fits));
      line.erase(0, fits);
    }
  };
  size_t start = 0;
  bool any = false;
  while (start <= paragraph.size()) {
    size_t end = paragraph.find(u' ', start);
    if (end == std::u16string::npos) end = paragraph.size();
    const std::u16string word = paragraph.substr(start, end - start);
    const std::u16string candidate = any ? line + u" " + word : word;
    if (!any || Width(gc, candidate) <= width) {
      line = candidate;
    } else {
      out.push_back(line);
      line = word;
    }
    any = true;
    flushLongWord();
    start = end + 1;
  }
  out.push_back(line);
}

}  // namespace

std::vector<VShapeTextLine> LayoutTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment,
                                              const nexa::VRect& shape) {
  std::vector<VShapeTextLine> laid;
  if (!gc) return laid;
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    WrapParagraph(gc, text.substr(start, end - start), shape.GetWidth(), lines);
    // A carriage return and line feed end one line.
    if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  nexa::VRect box;
  gc->GetTextBounds(nexa::VString("Ag"), box);
  const nexa::GReal ascent = -box.GetTop(), lineHeight = box.GetHeight() + 1;
  nexa::GReal baseline = shape.GetTop() + ascent;
  for (const std::u16string& line : lines) {
    if (!laid.empty() && baseline - ascent >= shape.GetBottom()) break;
    const nexa::GReal w = Width(gc, line);
    nexa::GReal x = shape.GetLeft();
    if (alignment == 1) x += (shape.GetWidth() - w) / 2;
    else if (alignment == 2) x = shape.GetRight() - w;
    laid.push_back({line, x, baseline});
    baseline += lineHeight;
  }
  return laid;
}

void DrawTextInShape(nexa::VGraphicContext* gc, const std::u16string& text, sLONG alignment, const nexa::VRect& shape) {
  for (const VShapeTextLine& line : LayoutTextInShape(gc, text, alignment, shape))
    if (!line.text.empty()) gc->DrawText(nexa::VString(std::u16string_view(line.text)), nexa::VPoint(line.x, line.baseline));
}

}  // namespace oldbox
