#include "reports/CQR_HTML_Output.h"

#include <cstdio>

#include "legacy/compat/CIFF_File.h"
#include "reports/CQR_Document.h"

using namespace nexa;

namespace {

constexpr size_t kNone = std::u16string::npos;
constexpr std::u16string_view kColTag = u"#QzQRCol";

// A marker is an HTML comment holding its tag alone, or its tag, a semicolon and a number; a
// closing marker has a slash before the tag. Anything else in the comment (a blank) makes it
// no marker.
struct HtMarker {
  size_t begin = kNone, end = kNone;
  sLONG number = -1;
  bool Found() const { return begin != kNone; }
};

HtMarker HtFindMarker(const std::u16string& text, std::u16string_view tag, bool closing, size_t from) {
  std::u16string start(closing ? u"<!--/" : u"<!--");
  start += tag;
  for (size_t at = text.find(start, from); at != kNone; at = text.find(start, at + 1)) {
    size_t p = at + start.size();
    sLONG number = -1;
    if (p < text.size() && text[p] == u';') {
      size_t q = p + 1;
      sLONG n = 0;
      while (q < text.size() && text[q] >= u'0' && text[q] <= u'9') {
        if (n < 1000000) n = n * 10 + (text[q] - u'0');
        ++q;
      }
      if (q == p + 1) continue;
      number = n;
      p = q;
    }
    if (text.compare(p, 3, u"-->") != 0) continue;
    return {at, p + 3, number};
  }
  return {};
}

// The text between an opening marker and the next closing marker of its tag; none without the
// closing one.
struct HtBlock {
  HtMarker open;
  size_t contentEnd = kNone, end = kNone;
  bool Found() const { return end != kNone; }
  std::u16string Content(const std::u16string& text) const {
    return Found() ? text.substr(open.end, contentEnd - open.end) : std::u16string();
  }
};

HtBlock HtBlockAt(const std::u16string& text, std::u16string_view tag, const HtMarker& open) {
  if (!open.Found()) return {};
  const HtMarker close = HtFindMarker(text, tag, true, open.end);
  if (!close.Found()) return {};
  return {open, close.begin, close.end};
}

HtBlock HtFindBlock(const std::u16string& text, std::u16string_view tag, size_t from = 0) {
  return HtBlockAt(text, tag, HtFindMarker(text, tag, false, from));
}

std::u16string HtWithBreaks(std::u16string_view text) {
  std::u16string out;
  for (const char16_t unit : text) {
    if (unit == u'\n')
      out += u"<br>";
    else
      out += unit;
  }
  return out;
}

void HtReplaceMarker(std::u16string& text, std::u16string_view tag, std::u16string_view by) {
  const HtMarker marker = HtFindMarker(text, tag, false, 0);
  if (marker.Found()) text.replace(marker.begin, marker.end - marker.begin, HtWithBreaks(by));
}

// The template's own line breaks in the lines built from its blocks stay as they are: "<br>"
// between the rows of a table would be no HTML.
void HtReplaceBlock(std::u16string& text, std::u16string_view tag, std::u16string_view by, bool breaks = true) {
  const HtBlock block = HtFindBlock(text, tag);
  if (block.Found()) text.replace(block.open.begin, block.end - block.open.begin, breaks ? HtWithBreaks(by) : std::u16string(by));
}

std::u16string HtColor(sLONG bgr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", unsigned(bgr & 0xFF), unsigned((bgr >> 8) & 0xFF),
                unsigned((bgr >> 16) & 0xFF));
  return VString(buffer).ToU16();
}

std::u16string HtParagraph(const std::u16string& text) { return u"<p>" + text + u"</p>"; }

}  // namespace

std::u16string EscapeReportHTML(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t point = text[i];
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    switch (point) {
      case '<': out += u"&lt;"; break;
      case '>': out += u"&gt;"; break;
      case '&': out += u"&amp;"; break;
      case '"': out += u"&quot;"; break;
      case '\r': out += u"<br>"; break;
      default:
        if (point < 32 || point >= 128)
          out += VString(("&#" + std::to_string(point) + ";").c_str()).ToU16();
        else
          out += char16_t(point);
    }
  }
  return out;
}

const char* CQR_HTML_Output::DefaultTemplate() {
  return "<!DOCTYPE html>\n"
         "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=<!--#QzQRCharSet-->\">\n"
         "<title>Report</title>\n</head>\n<body>\n"
         "<table width=\"100%\"><tr><td align=\"left\"><!--#QzQRlHeader--><!--/#QzQRlHeader--></td>"
         "<td align=\"center\"><!--#QzQRcHeader--><!--/#QzQRcHeader--></td>"
         "<td align=\"right\"><!--#QzQRrHeader--><!--/#QzQRrHeader--></td></tr></table>\n"
         "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
         "<!--#QzQRHeader--><tr><!--#QzQRCol--><th bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRFont--><!--#QzQRFace-->"
         "<!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--></th><!--/#QzQRCol--></tr><!--/#QzQRHeader-->\n"
         "<!--#QzQRRow--><tr><!--#QzQRCol--><td bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRFont--><!--#QzQRFace-->"
         "<!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--></td><!--/#QzQRCol--></tr><!--/#QzQRRow-->\n"
         "</table>\n"
         "<table width=\"100%\"><tr><td align=\"left\"><!--#QzQRlFooter--><!--/#QzQRlFooter--></td>"
         "<td align=\"center\"><!--#QzQRcFooter--><!--/#QzQRcFooter--></td>"
         "<td align=\"right\"><!--#QzQRrFooter--><!--/#QzQRrFooter--></td></tr></table>\n"
         "</body>\n</html>\n";
}

CQR_HTML_Output::CQR_HTML_Output(CQR_Document* document, std::string path, VString htmlTemplate)
    : CQR_FileWritingOutput(document, std::move(path)), fTemplate(std::move(htmlTemplate)) {}

sLONG CQR_HTML_Output::SaveSettings(CIFF_File& file) const { return file.WriteString(fTemplate); }

sLONG CQR_HTML_Output::LoadSettings(CIFF_File& file) { return file.ReadString(fTemplate); }

bool CQR_HTML_Output::BeginOutput() {
  fLine.clear();
  fTitleHTML.clear();
  fRowsHTML.clear();
  fPage.clear();
  fLineCount = 0;
  if (!OpenFile()) return false;
  fPageTemplate = fTemplate.IsEmpty() ? VString(DefaultTemplate()).ToU16() : fTemplate.ToU16();
  fRowBlock = HtFindBlock(fPageTemplate, u"#QzQRRow").Content(fPageTemplate);
  fTitleBlock = HtFindBlock(fPageTemplate, u"#QzQRHeader").Content(fPageTemplate);
  fTitleCellBlock = HtFindBlock(fTitleBlock, kColTag).Content(fTitleBlock);
  return true;
}

std::u16string CQR_HTML_Output::FormatCell(const std::u16string& text, const std::u16string& block,
                                           const CQR_FontInfo& font) const {
  std::u16string cell = block;
  // A block without the data marker loses the text.
  HtReplaceMarker(cell, u"#QzQRData", text.empty() ? u"&nbsp;" : text);
  const bool alternate = (fLineCount & 1) != 0 && font.colors[2] >= 0;
  HtReplaceMarker(cell, u"#QzQRBgcolor", HtColor(alternate ? font.colors[2] : font.colors[1]));
  std::u16string open, close;
  if (font.style & 1) open += u"<B>";
  if (font.style & 2) open += u"<I>";
  if (font.style & 4) open += u"<U>";
  if (font.style & 4) close += u"</U>";
  if (font.style & 2) close += u"</I>";
  if (font.style & 1) close += u"</B>";
  std::u16string tag = u"<font name=\"" + EscapeReportHTML(font.fontName.ToU16()) + u"\" color=\"" +
                       HtColor(font.colors[0]) + u"\">";
  HtReplaceMarker(cell, u"/#QzQRFont", u"</font>");
  HtReplaceMarker(cell, u"#QzQRFont", tag);
  HtReplaceMarker(cell, u"/#QzQRFace", close);
  HtReplaceMarker(cell, u"#QzQRFace", open);
  return cell;
}

void CQR_HTML_Output::PutTitleCell(const VString* title, const CQR_Column& column, sLONG kind, bool, bool) {
  std::u16string text;
  if (title) {
    text = EscapeReportHTML(title->ToU16());
    if (kind == -1 || column.format.IsEmpty()) text = HtParagraph(text);
  }
  fLine += FormatCell(text, fTitleCellBlock, fDocument->GetCellFont(column.number, kind));
}

void CQR_HTML_Output::EndTitleLine() {
  fTitleHTML = fTitleBlock;
  const HtBlock cells = HtFindBlock(fTitleHTML, kColTag);
  if (cells.Found()) fTitleHTML.replace(cells.open.begin, cells.end - cells.open.begin, fLine);
}

void CQR_HTML_Output::BeginLine(sLONG) {
  fLine = fRowBlock;
  ++fLineCount;
  fLineHasContent = false;
}

// The column's own numbered block when the line has one, else before the line's unnumbered
// block, which stays for the next cells.
void CQR_HTML_Output::PutCell(std::vector<VString> values, const CQR_Column& column, sLONG kind, bool repeated) {
  std::u16string text;
  if (!repeated && !values.empty()) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (i > 0) text += u"<br>";
      text += EscapeReportHTML(values[i].ToU16());
      if (column.format.IsEmpty()) text = HtParagraph(text);
    }
    fLineHasContent = true;
  }
  const CQR_FontInfo font = fDocument->GetCellFont(column.number, kind);
  HtBlock unnumbered;
  for (size_t from = 0;;) {
    const HtMarker marker = HtFindMarker(fLine, kColTag, false, from);
    if (!marker.Found()) break;
    from = marker.end;
    const HtBlock block = HtBlockAt(fLine, kColTag, marker);
    if (!block.Found()) continue;
    if (marker.number < 0) {
      unnumbered = block;
    } else if (marker.number == column.number) {
      fLine.replace(block.open.begin, block.end - block.open.begin, FormatCell(text, block.Content(fLine), font));
      return;
    }
  }
  if (unnumbered.Found()) fLine.insert(unnumbered.open.begin, FormatCell(text, unnumbered.Content(fLine), font));
}

void CQR_HTML_Output::EndLine() {
  if (!fLineHasContent) return;
  for (HtBlock block = HtFindBlock(fLine, kColTag); block.Found(); block = HtFindBlock(fLine, kColTag))
    fLine.erase(block.open.begin, block.end - block.open.begin);
  fRowsHTML += fLine;
}

void CQR_HTML_Output::EndOutput() {
  std::u16string page = fPageTemplate;
  HtReplaceMarker(page, u"#QzQRCharSet", u"UTF-8");
  const CQR_ReportLayout& layout = fDocument->GetLayout();
  static constexpr std::u16string_view kHeaders[3] = {u"#QzQRlHeader", u"#QzQRcHeader", u"#QzQRrHeader"};
  static constexpr std::u16string_view kFooters[3] = {u"#QzQRlFooter", u"#QzQRcFooter", u"#QzQRrFooter"};
  for (int i = 0; i < 3; ++i) {
    // The page is one page: its marks are filled as on the first printed page.
    HtReplaceBlock(page, kHeaders[i], EscapeReportHTML(ExpandBandText(layout.header.texts[i], 1).ToU16()));
    HtReplaceBlock(page, kFooters[i], EscapeReportHTML(ExpandBandText(layout.footer.texts[i], 1).ToU16()));
  }
  HtReplaceBlock(page, u"#QzQRHeader", fTitleHTML, false);
  HtReplaceBlock(page, u"#QzQRRow", fRowsHTML, false);
  fPage = VString(std::u16string_view(page)).ToUTF8();
  CloseFile(fPage);
}
