#include "legacy/toolbox/text/VStyledTextBox.h"

#include <algorithm>
#include <cmath>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"

namespace oldbox {

namespace {

VFrameTextEdit* gSharedTextFrame = nullptr;
// The frame is made where it is first used: making it measures fonts, which a start that draws
// no text box would pay for nothing.
bool gSharedTextFrameWanted = false;

struct BoxStyle {
  std::string font;
  double size = 12;
  win32::COLORREF color = 0;
  bool bold = false, italic = false, underline = false, strike = false;
  bool multiLine = false;
};

sLONG MeasuredWidth(VFrameTextEdit& frame, const std::u16string& text) {
  frame.SetText(text);
  sLONG w = 0, h = 0;
  frame.Measure(w, h, false, false);
  return w;
}

// The style of the painter (the defaults without one) and whether the box holds more than one
// line and a half.
BoxStyle ReadStyle(VPainter* painter, sLONG boxHeight, bool singleLine, bool printing) {
  BoxStyle s;
  if (painter) {
    VStr<255> name;
    painter->CopyFontName(name);
    char buffer[256] = {};
    name.ToCString(buffer, sizeof buffer, kCharSetAnsi);
    s.font = buffer;
    s.size = painter->GetFontSize() > 0 ? painter->GetFontSize() : 12;
    if (!printing) s.size = double(sWORD(s.size + 0.5));
    s.color = painter->GetTextRGB() & 0xFFFFFF;
    s.bold = painter->IsBold();
    s.italic = painter->IsItalic();
    s.underline = painter->IsUnderline();
  }
  if (singleLine) return s;
  // The line: the font's height at 96 dpi, leading included, and one pixel.
  const sLONG line = sLONG(std::ceil(s.size * 96.0 / 72.0 * 1.17)) + 1;
  s.multiLine = line * 3 / 2 < boxHeight;
  return s;
}

void SetUp(VFrameTextEdit& frame, VPainter* painter, const std::u16string& text, sLONG justification, sLONG x, sLONG y,
           sLONG width, sLONG height, bool singleLineCentred, bool printing) {
  const BoxStyle s = ReadStyle(painter, height, singleLineCentred, printing);
  frame.SetProperty(0x200000, false);  // plain text in one style
  frame.SetProperty(0x1, s.multiLine);
  frame.SetProperty(0x80000, s.multiLine);
  frame.SetBounds(x, y, width, height, 0);
  frame.SetTextColor((uLONG(win32::GetRValue(s.color)) * 257) | (uLONG(win32::GetGValue(s.color)) * 257) << 16,
                     uLONG(win32::GetBValue(s.color)) * 257, 0);
  if (!s.font.empty()) frame.SetFontName(s.font.c_str(), 0);
  frame.SetFontSize(s.size, 0);
  frame.SetBold(s.bold, 0);
  frame.SetItalic(s.italic, 0);
  frame.SetUnderline(s.underline, 0);
  frame.SetStrikeout(s.strike, 0);
  const sLONG kind = justification == 0 ? 1 : justification == 1 ? 3 : justification == 2 ? 2 : 0;
  frame.SetJustification(kind, false);
  frame.SetText(text);
}

}  // namespace

void CreateSharedTextFrame() { gSharedTextFrameWanted = true; }

void DeleteSharedTextFrame() {
  delete gSharedTextFrame;
  gSharedTextFrame = nullptr;
  gSharedTextFrameWanted = false;
}

VFrameTextEdit* GetSharedTextFrame() {
  if (!gSharedTextFrame && gSharedTextFrameWanted) {
    gSharedTextFrame = new VFrameTextEdit(nullptr, 0x44, 0, 0, 0, 0);
    gSharedTextFrame->SetProperty(0x200000, true);
  }
  return gSharedTextFrame;
}

std::u16string TruncateWithEllipsis(const std::u16string& text, sLONG maxWidth) {
  VFrameTextEdit* frame = GetSharedTextFrame();
  if (!frame) return text;
  const sLONG available = maxWidth - MeasuredWidth(*frame, u"...");
  sLONG low = 0, high = sLONG(text.size());
  auto cut = [&](sLONG n) { return text.substr(0, size_t(std::clamp<sLONG>(n, 0, sLONG(text.size())))); };
  sLONG width = MeasuredWidth(*frame, cut((high + low) / 2));
  for (int guard = 0; low != high && guard < 64; ++guard) {
    if (high - low == 1) {
      if (width <= available) high = low;
      else low = high;
    } else {
      if (width <= available) low = (high + low) / 2;
      else high = (high + low) / 2;
      width = MeasuredWidth(*frame, cut((high + low) / 2));
    }
  }
  // One character at least, as when not even the dots fit.
  return cut(std::max<sLONG>(high, 1)) + u"...";
}

void MeasureStyledTextBox(VPainter* painter, const std::u16string& text, sLONG justification, sLONG x, sLONG y,
                          sLONG width, sLONG height, bool truncate, sLONG& outWidth, sLONG& outHeight,
                          bool singleLineCentred, bool printing, bool exact, bool fitLines) {
  VFrameTextEdit* frame = GetSharedTextFrame();
  if (!frame) return;
  SetUp(*frame, painter, text, justification, x, y, width, height, singleLineCentred, printing);
  sLONG w = 0, h = 0;
  frame->Measure(w, h, exact, fitLines);
  if (truncate && width < w) {
    frame->SetText(TruncateWithEllipsis(text, width));
    frame->Measure(w, h, exact, fitLines);
  }
  if (singleLineCentred) {
    frame->SetBounds(x, y + height / 2 - h / 2, width, h, 0);
    frame->Measure(w, h, exact, fitLines);
  }
  outWidth = w;
  outHeight = h;
}

void DrawStyledTextBox(VPainter* painter, const std::u16string& text, sLONG justification, sLONG verticalPlacement,
                       sLONG x, sLONG y, sLONG width, sLONG height, bool truncate, bool exactOrPicture,
                       bool singleLineCentred, bool printing) {
  VFrameTextEdit* frame = GetSharedTextFrame();
  if (!frame) return;
  SetUp(*frame, painter, text, justification, x, y, width, height, singleLineCentred, printing);
  sLONG w = 0, h = 0;
  frame->Measure(w, h, truncate ? false : exactOrPicture, false);
  if (truncate && width < w) {
    frame->SetText(TruncateWithEllipsis(text, width));
    frame->Measure(w, h, exactOrPicture, false);
  }
  sLONG top = y, boxHeight = height;
  if (!singleLineCentred) {
    if (verticalPlacement == 1) top = y + (height - h) / 2 + 1;
    else if (verticalPlacement == 2) top = y + (height - h);
  } else {
    top = y + height / 2 - h / 2 - 1;
    boxHeight = h;
    frame->SetBounds(x, top, width, boxHeight, 0);
  }
  if (!singleLineCentred && top != y) frame->SetBounds(x, top, width, height - (top - y), 0);
  frame->DrawInto(painter, x, top, width, singleLineCentred ? boxHeight : height - (top - y), exactOrPicture);
}

}  // namespace oldbox
