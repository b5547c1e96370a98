#include "platform/components/CodeEditorPainting.h"

#include <algorithm>

#include "platform/components/CodeEditorDocument.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

void CodeEditorMetrics::SetFont(const VString& name, sLONG size) {
  font = VRefPtr<VFont>::Adopt(VFont::RetainFont(name, 0, GReal(size)));
  VFontMetrics measured(font.Get());
  charWidth = std::max<GReal>(1, measured.GetCharWidth(u'M'));
  ascent = measured.GetAscent();
  lineHeight = std::max<GReal>(measured.GetTextHeight() + 2, 8);
}

std::vector<sLONG> GetVisibleCodeLines(const CodeEditorDocument& document) {
  std::vector<sLONG> lines;
  sLONG hiddenUntil = -1;
  for (sLONG i = 0; i < document.GetLineCount(); ++i) {
    if (i <= hiddenUntil) continue;
    lines.push_back(i);
    if (document.IsLineFolded(i)) hiddenUntil = std::max(hiddenUntil, i + document.GetLine(i).foldRange);
  }
  return lines;
}

sLONG GetCodeColumn(const CodeEditorDocument& document, sLONG line, sLONG position) {
  const VString& text = document.GetLine(line).text;
  sLONG column = 0;
  for (sLONG i = 0; i < position && i < text.GetLength(); ++i)
    column += text[i] == u'\t' ? CodeEditorMetrics::kTabColumns : 1;
  return column;
}

sLONG GetCodePositionAtColumn(const CodeEditorDocument& document, sLONG line, sLONG column) {
  const VString& text = document.GetLine(line).text;
  sLONG at = 0;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const sLONG next = at + (text[i] == u'\t' ? CodeEditorMetrics::kTabColumns : 1);
    if (next > column) return i;
    at = next;
  }
  return text.GetLength();
}

GReal GetCodeTextLeft(const CodeEditorDocument& document, const CodeEditorMetrics& metrics, sLONG line) {
  return CodeEditorMetrics::kGutterWidth + CodeEditorMetrics::kTextInset +
         metrics.charWidth * CodeEditorMetrics::kTabColumns * std::max<sLONG>(document.GetLine(line).level, 0);
}

namespace {

VColor StyleColor(const CodeEditorDocument& document, sLONG style) {
  uBYTE red = 0, green = 0, blue = 0;
  document.GetStyleColor(style, red, green, blue);
  return VColor(red, green, blue);
}

}  // namespace

void DrawCodeLines(VGraphicContext* gc, const CodeEditorDocument& document, const CodeEditorMetrics& metrics,
                   const CodeEditorColors& colors, const CodeEditorPaint& paint, GReal width, GReal height) {
  using M = CodeEditorMetrics;
  const GReal lineHeight = metrics.lineHeight, charWidth = metrics.charWidth, ascent = metrics.ascent;
  gc->SetFillColor(colors.background);
  gc->FillRect(VRect(0, 0, width, height));
  gc->SetFillColor(VColor(240, 240, 240));
  gc->FillRect(VRect(0, 0, M::kGutterWidth, height));
  gc->SetFont(metrics.font.Get());
  auto column = [&](sLONG line, sLONG position) { return GetCodeColumn(document, line, position); };

  sLONG caretLine = 0, caretPosition = 0, startLine = 0, startPosition = 0;
  document.GetSelection(startPosition, caretPosition, startLine, caretLine);
  const std::vector<sLONG> visible = GetVisibleCodeLines(document);
  GReal y = 0;
  GReal caretX = -1, caretY = 0;
  std::vector<std::pair<sLONG, sLONG>> marked;
  for (size_t row = size_t(std::max<sLONG>(paint.topRow, 0)); row < visible.size() && y < height; ++row) {
    const sLONG line = visible[row];
    const CodeEditorDocument::Line& l = document.GetLine(line);
    if (line == caretLine) {
      gc->SetFillColor(colors.caretLine);
      gc->FillRect(VRect(M::kGutterWidth, y, width - M::kGutterWidth, lineHeight));
    }
    // The gutter: break point, number, fold mark, the current line's arrow.
    if (const sLONG mark = document.GetBreakMark(line); mark != 0) {
      gc->SetFillColor(mark < 0 ? VColor(235, 170, 170) : VColor(210, 30, 30));
      gc->FillOval(VRect(3, y + (lineHeight - 10) / 2, 10, 10));
    }
    if (paint.showLineNumbers) {
      VString number;
      number.AppendLong(line + 1);
      gc->SetTextColor(VColor(150, 150, 150));
      gc->DrawText(number, VPoint(M::kFoldLeft - 2 - charWidth * number.GetLength(), y + ascent));
    }
    if (l.opensBlock && l.foldRange > 0) {
      const GReal top = y + (lineHeight - 9) / 2;
      gc->SetLineColor(VColor(120, 120, 120));
      gc->FrameRect(VRect(M::kFoldLeft + 2, top, 9, 9));
      gc->DrawLine(M::kFoldLeft + 4, top + 4.5, M::kFoldLeft + 9, top + 4.5);
      if (document.IsLineFolded(line)) gc->DrawLine(M::kFoldLeft + 6.5, top + 2, M::kFoldLeft + 6.5, top + 7);
    }
    if (line == paint.markedLine) {
      gc->SetFillColor(paint.markerOfTopLevel ? VColor(0, 150, 0) : VColor(120, 120, 120));
      const GReal top = y + (lineHeight - 10) / 2;
      gc->FillRect(VRect(M::kBreakZone, top + 3, 6, 4));
      gc->FillRect(VRect(M::kBreakZone + 6, top, 4, 10));
    }
    // The text, run by run of one style, at its nesting depth.
    const GReal left = GetCodeTextLeft(document, metrics, line);
    const sLONG length = l.text.GetLength();
    if (!document.IsSelectionEmpty() && line >= startLine && line <= caretLine) {
      const sLONG from = line == startLine ? startPosition : 0;
      const sLONG to = line == caretLine ? caretPosition : length;
      gc->SetFillColor(colors.selection);
      gc->FillRect(VRect(left + charWidth * column(line, from), y, charWidth * (column(line, to) - column(line, from)),
                         lineHeight));
    }
    if (paint.marks) {
      marked.clear();
      paint.marks(l.text, marked);
      gc->SetFillColor(VColor(255, 236, 140));
      for (auto [at, count] : marked)
        gc->FillRect(VRect(left + charWidth * column(line, at), y,
                           charWidth * (column(line, at + count) - column(line, at)), lineHeight));
    }
    for (sLONG at = 0; at < length;) {
      const uBYTE style = l.styles[size_t(at)];
      sLONG end = at;
      VString run;
      while (end < length && l.styles[size_t(end)] == style) {
        if (l.text[end] == u'\t')
          for (sLONG c = 0; c < M::kTabColumns; ++c) run.AppendUniChar(u' ');
        else
          run.AppendUniChar(l.text[end]);
        ++end;
      }
      bool bold = false, italic = false, underline = false;
      document.GetStyleFlags(style, bold, italic, underline);
      const uLONG face = (bold ? uLONG(KFS_BOLD) : 0u) | (italic ? uLONG(KFS_ITALIC) : 0u) |
                         (underline ? uLONG(KFS_UNDERLINE) : 0u);
      VRefPtr<VFont> styled = VRefPtr<VFont>::Adopt(metrics.font->DeriveFontFace(face));
      gc->SetFont(styled.Get());
      gc->SetTextColor(StyleColor(document, style));
      gc->DrawText(run, VPoint(left + charWidth * column(line, at), y + ascent));
      at = end;
    }
    gc->SetFont(metrics.font.Get());
    if (!l.errorText.IsEmpty()) {
      gc->SetLineColor(VColor(220, 0, 0));
      const GReal under = y + lineHeight - 1;
      gc->DrawLine(left, under, left + std::max<GReal>(charWidth * column(line, length), 8), under);
    }
    if (document.IsLineFolded(line)) {
      VString shown("  ... ");
      shown.AppendString(l.closingText);
      gc->SetTextColor(VColor(128, 128, 128));
      gc->DrawText(shown, VPoint(left + charWidth * column(line, length), y + ascent));
    }
    if (line == caretLine) {
      caretX = left + charWidth * column(line, caretPosition);
      caretY = y;
    }
    y += lineHeight;
  }
  if (caretX >= 0 && paint.showCaret && !document.IsReadOnly()) {
    gc->SetFillColor(VColor(0, 0, 0));
    gc->FillRect(VRect(caretX, caretY + 1, 1.5, lineHeight - 2));
  }
}
