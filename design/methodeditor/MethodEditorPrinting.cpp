#include "design/methodeditor/MethodEditorPrinting.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/components/CodeEditorDocument.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "runtime/DateTimeText.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;

namespace {

sWORD gHeaderHeight = 50;

constexpr double kScreenDpi = 96;
constexpr sLONG kTextIndent = 10;  // from the printable area's left edge to the guides
constexpr sLONG kLegacyDateFormat = 3;
constexpr double kHeaderGap = 8;  // kept between the date and the method name

// The painter's strings are the toolbox's, held in place (no handle of the toolbox's memory).
class PainterText {
 public:
  explicit PainterText(const nexa::VString& text)
      : fBuffer(size_t(Capacity(text)) + 2), fString(fBuffer.data(), Capacity(text), true) {
    fString.AppendUnits(text.View().data(), Capacity(text));
  }
  const oldbox::VString& Get() const { return fString; }

 private:
  static sLONG Capacity(const nexa::VString& text) { return std::min<sLONG>(text.GetLength(), 65535); }
  std::vector<nexa::UniChar> fBuffer;
  oldbox::VStrInMem fString;
};

struct PrintableArea {
  sLONG left = 0, top = 0, width = 0, height = 0;
};

PrintableArea AreaOf(const oldbox::VPrintSession_Root& session) {
  sLONG paperWidth = 0, paperHeight = 0, left = 0, top = 0, right = 0, bottom = 0;
  session.GetPageSize(&paperWidth, &paperHeight);
  session.GetMargins(&left, &top, &right, &bottom);
  PrintableArea area;
  area.left = sLONG(MethodPrintPixels(left));
  area.top = sLONG(MethodPrintPixels(top));
  area.width = sLONG(MethodPrintPixels(paperWidth - left - right));
  area.height = sLONG(MethodPrintPixels(paperHeight - top - bottom));
  return area;
}

sLONG HeaderHeight(sLONG lineHeight) { return gHeaderHeight != 0 ? lineHeight + 5 : 0; }

sLONG LinesPerPage(const oldbox::VPrintSession_Root& session, sLONG lineHeight) {
  if (lineHeight <= 0) return 0;
  const sLONG printable = AreaOf(session).height - HeaderHeight(lineHeight);
  return std::max<sLONG>(0, sWORD(std::clamp<sLONG>(printable / lineHeight, -32768, 32767)));
}

void PrintPageHeader(oldbox::VPainter& painter, sLONG page, const PrintableArea& area,
                     const MethodPrintSettings& settings) {
  if (gHeaderHeight == 0) return;
  const double baseline = area.top + settings.ascent;
  const std::time_t clock = std::time(nullptr);
  std::tm local{};
  localtime_r(&clock, &local);
  nexa::VString date;
  FormatDate(DateRecord{sWORD(local.tm_mday), sWORD(local.tm_mon + 1), sWORD(local.tm_year + 1900)}, 0,
             kLegacyDateFormat, date);
  const PainterText dateText(date);
  painter.SetTextPosition(area.left, baseline, true);
  painter.DrawVString(dateText.Get());
  const double dateEnd = area.left + painter.GetStringWidth(dateText.Get()) + kHeaderGap;

  nexa::VString number;
  number.AppendLong(page);
  const PainterText pageText(number);
  const double numberStart = area.left + area.width - painter.GetStringWidth(pageText.Get());
  painter.SetTextPosition(numberStart, baseline, true);
  painter.DrawVString(pageText.Get());

  painter.ClearFontFace();
  painter.SetBold(true);
  const PainterText name(settings.documentName);
  // Centred on the area; a name too long for that starts after the date, and ends before the
  // page number even if it then runs over the date (never left of the area).
  const double nameWidth = painter.GetStringWidth(name.Get());
  const double centred = area.left + (area.width - nameWidth) / 2;
  const double x = std::min(std::max(centred, dateEnd), numberStart - kHeaderGap - nameWidth);
  painter.SetTextPosition(std::max<double>(area.left, x), baseline, true);
  painter.DrawVString(name.Get());
  painter.ClearFontFace();

  const sLONG under = area.top + settings.lineHeight + 2;
  painter.SetLineRGB3(0, 0, 0);
  painter.DrawLine(area.left, under, area.left + area.width, under);
}

void PrintMethodLine(oldbox::VPainter& painter, const CodeEditorDocument& document, sLONG line, sLONG y, sLONG x,
                     const MethodPrintSettings& settings) {
  const CodeEditorDocument::Line& l = document.GetLine(line);
  painter.SetLineWidth(1);
  // A guide per nesting level, grey 220 and 180 in turn.
  double at = x + settings.indentWidth / 2.0;
  for (sLONG level = 0; level < l.level; ++level) {
    const uBYTE grey = level % 2 == 0 ? 220 : 180;
    painter.SetLineRGB3(grey, grey, grey);
    painter.DrawLine(sLONG(at), y, sLONG(at), y + settings.lineHeight);
    at += settings.indentWidth;
  }
  double textX = at;
  const sLONG length = l.text.GetLength();
  for (sLONG start = 0; start < length;) {
    const uBYTE style = start < sLONG(l.styles.size()) ? l.styles[size_t(start)] : 0;
    sLONG end = start + 1;
    while (end < length && (end < sLONG(l.styles.size()) ? l.styles[size_t(end)] : 0) == style) ++end;
    bool bold = false, italic = false, underline = false;
    document.GetStyleFlags(style, bold, italic, underline);
    uBYTE red = 0, green = 0, blue = 0;
    document.GetStyleColor(style, red, green, blue);
    painter.SetFontFace(uBYTE((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0)));
    painter.SetTextRGB3(red, green, blue);
    // Tabs inside a line have no stop on paper: a blank stands for each.
    nexa::VString piece;
    for (sLONG i = start; i < end; ++i) piece.AppendUniChar(l.text[i] == u'\t' ? u' ' : l.text[i]);
    const PainterText run(piece);
    painter.SetTextPosition(textX, y + settings.ascent, true);
    painter.DrawVString(run.Get());
    textX += painter.GetStringWidth(run.Get());
    start = end;
  }
  painter.ClearFontFace();
  painter.SetTextRGB3(0, 0, 0);
}

}  // namespace

void SetMethodPrintHeaderHeight(sWORD height) { gHeaderHeight = height; }
sWORD GetMethodPrintHeaderHeight() { return gHeaderHeight; }

double MethodPrintPixels(sLONG length) { return length / 1000.0 * kScreenDpi / 2.54; }

sLONG ComputeMethodPageCount(const oldbox::VPrintSession_Root& session, sLONG lineHeight, sLONG lineCount) {
  const sLONG perPage = LinesPerPage(session, lineHeight);
  if (perPage <= 0) return 0;
  return (lineCount + perPage - 1) / perPage;
}

bool PrintMethod(oldbox::VPrintSession_Root& session, const CodeEditorDocument& document,
                 const MethodPrintSettings& settings, bool askUser) {
  // Pages that hold no line would be begun without end.
  const sLONG pages = ComputeMethodPageCount(session, settings.lineHeight, document.GetLineCount());
  if (pages < 1 || !session.Open()) return false;
  bool printed = false;
  session.SetPageCount(pages);
  // A first page chosen past the last prints nothing, and says so.
  if ((!askUser || session.DoPrintDialog(nullptr)) && session.GetFirstPage() <= pages) {
    const PainterText name(
        settings.documentName.GetSubString(1, std::min<sLONG>(settings.documentName.GetLength(), 255)));
    if (oldbox::VPainter* painter = session.StartDocument(&name.Get())) {
      const PrintableArea area = AreaOf(session);
      const sLONG perPage = LinesPerPage(session, settings.lineHeight);
      const sLONG header = HeaderHeight(settings.lineHeight);
      const sLONG first = std::max<sLONG>(1, session.GetFirstPage());
      sLONG last = session.GetLastPage();
      if (last == -1 || last > pages) last = pages;
      if (last < first) last = first;
      const PainterText font(settings.fontName);
      // A first page past 1 prints the lines that belong on it.
      sLONG line = (first - 1) * perPage;
      const sLONG count = document.GetLineCount();
      for (sLONG page = first; page <= last && line < count; ++page) {
        painter->SetFontName(font.Get());
        painter->SetFontSize(settings.fontSize, false);
        PrintPageHeader(*painter, page, area, settings);
        for (sLONG y = area.top + header; y + settings.lineHeight <= area.top + area.height && line < count;
             y += settings.lineHeight)
          PrintMethodLine(*painter, document, line++, y, area.left + kTextIndent, settings);
        if (line < count && page < last) session.NextPage();
      }
      printed = session.EndDocument(false);
    }
  }
  session.Close();
  return printed;
}
