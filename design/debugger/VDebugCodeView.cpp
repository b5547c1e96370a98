#include "design/debugger/VDebugCodeView.h"

#include <algorithm>
#include <utility>

#include "design/CParser.h"
#include "design/CodeEditorArea.h"
#include "design/MethodEditorPreferences.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "platform/components/CodeEditorPainting.h"

using oldbox::sLONG;

namespace {

constexpr sLONG kWheelLines = 3;

void DrawText(oldbox::VPainter& painter, const nexa::VString& text, sLONG x, sLONG y) {
  oldbox::VStr<255> legacy;
  legacy.FromUniBlock(text.GetCPointer(), 0, std::min<sLONG>(text.GetLength(), 255));
  painter.SetTextPosition(x, y, true);
  painter.DrawVString(legacy);
}

}  // namespace

// ---- DebugCodeText

void DebugCodeText::SetLines(std::vector<nexa::VString> newLines) {
  lines = std::move(newLines);
  styles.clear();
  levels.clear();
  // The stored lines have no indentation: the blocks' keywords give it, as in the method editor.
  sLONG level = 0;
  for (const nexa::VString& line : lines) {
    styles.push_back(GetLineStyles(line, CParser::GetHostDatabase()));
    CParser parser(true, CParser::GetHostDatabase());
    parser.ParseString(0, line);
    levels.push_back(std::max<sLONG>(level + parser.GetIndentDelta(1), 0));
    level = std::max<sLONG>(level + parser.GetIndentDelta(1) + parser.GetIndentDelta(0), 0);
  }
  marked = 0;
  selectionStart = selectionEnd = 0;
  selectionFrom = selectionTo = -1;
  topLine = 0;
  tip.Clear();
}

sLONG DebugCodeText::LineAt(sLONG y) const {
  if (y < 0) return std::min<sLONG>(topLine + 1, GetLineCount() + 1);
  return std::min<sLONG>(topLine + y / std::max<sLONG>(lineHeight, 1) + 1, GetLineCount() + 1);
}

sLONG DebugCodeText::TextLeft(sLONG line) const {
  const sLONG level = line >= 1 && line <= sLONG(levels.size()) ? levels[size_t(line - 1)] : 0;
  return kTextLeft + level * CodeEditorMetrics::kTabColumns * charWidth;
}

sLONG DebugCodeText::PositionAt(sLONG line, sLONG x) const {
  if (line < 1 || line > GetLineCount()) return 0;
  const sLONG position = std::max<sLONG>(x - TextLeft(line), 0) / std::max<sLONG>(charWidth, 1);
  return std::clamp<sLONG>(position, 0, std::max<sLONG>(lines[size_t(line - 1)].GetLength() - 1, 0));
}

nexa::VString DebugCodeText::GetSelectedText() const {
  nexa::VString text;
  if (selectionStart < 1) return text;
  for (sLONG line = selectionStart; line <= selectionEnd && line <= GetLineCount(); ++line) {
    if (line > selectionStart) text.AppendUniChar(13);
    const nexa::VString& whole = lines[size_t(line - 1)];
    if (!IsPartSelected()) {
      text.AppendString(whole);
      continue;
    }
    const sLONG from = line == selectionStart ? std::min(selectionFrom, whole.GetLength()) : 0;
    const sLONG to = line == selectionEnd ? std::min(selectionTo, whole.GetLength()) : whole.GetLength();
    if (to > from) text.AppendString(whole.GetSubString(from + 1, to - from));
  }
  return text;
}

void DebugCodeText::SelectPart(sLONG firstLine, sLONG from, sLONG lastLine, sLONG to) {
  Select(firstLine, lastLine);
  if (selectionStart < 1) return;
  selectionFrom = std::max<sLONG>(selectionStart == firstLine ? from : to, 0);
  selectionTo = std::max<sLONG>(selectionStart == firstLine ? to : from, 0);
  if (selectionStart == selectionEnd && selectionTo < selectionFrom) std::swap(selectionFrom, selectionTo);
}

void DebugCodeText::Select(sLONG first, sLONG last) {
  selectionFrom = selectionTo = -1;
  if (first < 1 || first > GetLineCount()) {
    selectionStart = selectionEnd = 0;
    return;
  }
  last = std::clamp<sLONG>(last, 1, GetLineCount());
  selectionStart = std::min(first, last);
  selectionEnd = std::max(first, last);
}

void DebugCodeText::ScrollTo(sLONG line, sLONG viewHeight) {
  const sLONG shown = std::max<sLONG>(viewHeight / std::max<sLONG>(lineHeight, 1), 1);
  const sLONG index = std::clamp<sLONG>(line, 1, std::max<sLONG>(GetLineCount(), 1)) - 1;
  if (index < topLine) topLine = index;
  else if (index >= topLine + shown) topLine = index - shown + 1;
}

// ---- VDebugCodeView

VDebugCodeView::VDebugCodeView(std::shared_ptr<DebugCodeText> text, const oldbox::VString& name,
                               oldbox::VAreaRecord* area)
    : VPlugIn(nullptr, name, area), fText(std::move(text)) {
  fText->view = this;
}

VDebugCodeView::~VDebugCodeView() {
  if (fText->view == this) fText->view = nullptr;
}

void VDebugCodeView::Refresh() { InvalidateLaterRect(oldbox::VRect(fWindowX, fWindowY, fWidth, fHeight)); }

void VDebugCodeView::Draw(oldbox::VPainter& painter) {
  DebugCodeText& text = *fText;
  CodeEditorStyles styles;
  MethodEditorPreferences::Get().WriteStyles(styles);
  oldbox::VStr<63> font;
  const nexa::VString fontName =
      text.fontName.IsEmpty() ? MethodEditorPreferences::Get().GetFontName() : text.fontName;
  font.FromUniBlock(fontName.GetCPointer(), 0, std::min<sLONG>(fontName.GetLength(), 63));
  painter.SetFontName(font);
  painter.SetFontSize(double(text.fontSize), false);
  painter.SetBold(false);
  painter.SetItalic(false);
  oldbox::VStr<16> sample;
  sample.SetCString("0000000000", oldbox::kCharSetAnsi);
  text.charWidth = std::max<sLONG>(sLONG(painter.GetStringWidth(sample) / 10 + 0.5f), 1);
  const sLONG ascent = painter.GetFontAscent();

  painter.SetBackRGB3(255, 255, 255);
  painter.EraseRect(0, 0, fWidth, fHeight);
  painter.SetFillRGB3(236, 236, 236);
  painter.FillRect(0, 0, DebugCodeText::kGutterWidth, fHeight);

  std::vector<sLONG> breakLines;
  std::vector<bool> breakOff;
  if (text.breakPoints) text.breakPoints(breakLines, breakOff);

  const sLONG h = text.lineHeight;
  for (sLONG line = text.topLine + 1; line <= text.GetLineCount() && (line - text.topLine - 1) * h < fHeight; ++line) {
    const sLONG y = (line - text.topLine - 1) * h;
    if (line == text.marked) {
      painter.SetFillRGB3(255, 244, 170);
      painter.FillRect(DebugCodeText::kGutterWidth, y, fWidth - DebugCodeText::kGutterWidth, h);
    }
    if (line >= text.selectionStart && line <= text.selectionEnd) {
      painter.SetFillRGB3(190, 215, 255);
      painter.FillRect(DebugCodeText::kTextLeft - 2, y, fWidth - DebugCodeText::kTextLeft + 2, h);
    }
    // The break point: a red dot, hollow when it is off.
    if (const auto at = std::find(breakLines.begin(), breakLines.end(), line); at != breakLines.end()) {
      painter.SetFillRGB3(210, 30, 30);
      painter.SetLineRGB3(210, 30, 30);
      if (breakOff[size_t(at - breakLines.begin())])
        painter.FrameOval(3, y + (h - 11) / 2, 11, 11);
      else
        painter.FillOval(3, y + (h - 11) / 2, 11, 11);
    }
    // The marker: green on the running level, grey on a caller.
    if (line == text.marked) {
      if (text.topLevel) painter.SetFillRGB3(40, 160, 60);
      else painter.SetFillRGB3(150, 150, 150);
      for (sLONG dx = 0; dx < 10; ++dx) {
        const sLONG half = 5 - dx / 2;
        painter.FillRect(DebugCodeText::kBreakZone + 2 + dx, y + h / 2 - half, 1, 2 * half);
      }
    }
    // The text, run by run in the styles of the method editor.
    const nexa::VString& shown = text.lines[size_t(line - 1)];
    const std::vector<nexa::uBYTE>& lineStyles = text.styles[size_t(line - 1)];
    const sLONG baseline = y + (h - ascent) / 2 + ascent - 1;
    for (sLONG start = 0; start < shown.GetLength();) {
      const nexa::uBYTE style = start < sLONG(lineStyles.size()) ? lineStyles[size_t(start)] : 0;
      sLONG end = start + 1;
      while (end < shown.GetLength() && (end < sLONG(lineStyles.size()) ? lineStyles[size_t(end)] : 0) == style) ++end;
      const CodeEditorStyles::Style* look = styles.GetStyle(style);
      painter.SetTextRGB3(look ? look->color.GetRed() : 0, look ? look->color.GetGreen() : 0,
                          look ? look->color.GetBlue() : 0);
      painter.SetBold(look && look->bold);
      painter.SetItalic(look && look->italic);
      DrawText(painter, shown.GetSubString(start + 1, end - start), text.TextLeft(line) + start * text.charWidth,
               baseline);
      start = end;
    }
  }
  painter.SetBold(false);
  painter.SetItalic(false);
  // The tip, in a box under its line.
  if (!text.tip.IsEmpty() && text.tipLine > text.topLine) {
    const sLONG y = (text.tipLine - text.topLine) * h + 2;
    const sLONG width = std::min<sLONG>(text.tip.GetLength() * text.charWidth + 8, fWidth - text.tipX - 2);
    painter.SetFillRGB3(255, 255, 225);
    painter.FillRect(text.tipX, y, width, h + 2);
    painter.SetLineRGB3(0, 0, 0);
    painter.FrameRect(text.tipX, y, width, h + 2);
    painter.SetTextRGB3(0, 0, 0);
    DrawText(painter, text.tip, text.tipX + 4, y + (h + 2 - ascent) / 2 + ascent - 1);
  }
}

void VDebugCodeView::Press(sLONG x, sLONG y, bool shift) {
  DebugCodeText& text = *fText;
  const sLONG line = text.LineAt(y);
  text.tip.Clear();
  if (x < DebugCodeText::kBreakZone) {
    if (line <= text.GetLineCount() && text.toggleBreakPoint) text.toggleBreakPoint(line);
  } else if (x < DebugCodeText::kGutterWidth && line == text.marked) {
    fDraggingMarker = true;
  } else if (line <= text.GetLineCount()) {
    text.Select(shift && text.selectionStart > 0 ? text.selectionStart : line, line);
  }
  Refresh();
}

void VDebugCodeView::Release(sLONG, sLONG y) {
  if (!fDraggingMarker) return;
  fDraggingMarker = false;
  DebugCodeText& text = *fText;
  const sLONG line = text.LineAt(y);
  if (line != text.marked && text.markerMoved && text.markerMoved(line)) text.marked = line;
  Refresh();
}

bool VDebugCodeView::DispatchClick(oldbox::VClic& click) {
  if (click.fContext) return false;
  if (click.fButtonUp)
    Release(click.GetX(), click.GetY());
  else
    Press(click.GetX(), click.GetY(), click.fShift);
  return true;
}

void VDebugCodeView::DispatchWheel(oldbox::VClic& click) {
  DebugCodeText& text = *fText;
  const sLONG shown = std::max<sLONG>(fHeight / std::max<sLONG>(text.lineHeight, 1), 1);
  const sLONG most = std::max<sLONG>(text.GetLineCount() - shown, 0);
  text.topLine = std::clamp<sLONG>(text.topLine - click.fWheel * kWheelLines, 0, most);
  Refresh();
}

bool VDebugCodeView::RestAt(sLONG x, sLONG y) {
  DebugCodeText& text = *fText;
  const sLONG line = text.LineAt(y);
  nexa::VString tip;
  const bool shown = x >= DebugCodeText::kTextLeft && line <= text.GetLineCount() && text.tipAt &&
                     text.tipAt(line, text.PositionAt(line, x), tip);
  text.tip = shown ? tip : nexa::VString();
  text.tipLine = line;
  text.tipX = std::clamp<sLONG>(x, DebugCodeText::kTextLeft, std::max<sLONG>(fWidth - 40, DebugCodeText::kTextLeft));
  Refresh();
  return shown;
}

void VDebugCodeView::HandleAreaEvent(oldbox::VAreaRecord& area) {
  VPlugIn::HandleAreaEvent(area);
  if (!area.event || area.event->what != oldbox::kAreaIdle || fDraggingMarker) return;
  // A tip once the pointer rests over the text; moving takes it away.
  sLONG x = 0, y = 0;
  if (!fText->pointer || !fText->pointer(x, y)) GetMousePosition(x, y);
  const oldbox::uLONG now = oldbox::VSystem::GetTicks();
  if (x != fRestX || y != fRestY) {
    fRestX = x;
    fRestY = y;
    fRestSince = now;
    fRestTipped = false;
    if (!fText->tip.IsEmpty()) {
      fText->tip.Clear();
      Refresh();
    }
    return;
  }
  if (fRestTipped || now - fRestSince < kTipDelay) return;
  fRestTipped = true;
  if (x >= 0 && y >= 0 && x < fWidth && y < fHeight) RestAt(x, y);
}
