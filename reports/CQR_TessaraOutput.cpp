#include "reports/CQR_TessaraOutput.h"

#include <array>
#include <string>

#include "app/base/taskuser.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/VQzExternalAreaWindow.h"
#include "plugins/host/VQzPluginArea.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "reports/CQR_Document.h"
#include "runtime/LocalizedTexts.h"

using namespace nexa;

namespace {

// The viewer is the plug-in of this number, shown by its area command of this name.
constexpr sLONG kViewerPluginID = 13000;
constexpr const char* kViewerAreaName = "_Tessara";
constexpr sLONG kViewerTitleList = 659, kViewerTitleItem = 6;

// A window of the viewer's area, handed the text in the legacy character set; false (the text
// dropped) when no viewer is loaded or its area could not be opened.
bool ShowInViewer(const VString& text) {
  if (!IsReportViewerAvailable()) return false;
  std::string bytes;
  if (!VStringToMacBytes(text, bytes)) return false;
  static sLONG windows = 0;  // each window's title has a number of its own
  VString title;
  GetLocalizedListString(kViewerTitleList, kViewerTitleItem, title);
  title += VString(std::to_string(++windows).c_str());
  const std::array<int16_t, 4> rect{10, 10, 10 + 640, 10 + 480};
  return OpenExternalWindow(VString(kViewerAreaName), rect, title, ExternalWindowStyleOfType(8),
                            [&bytes](VQzPluginArea& area) {
                              // The viewer comes in front of the process's debugger.
                              taskuser* user = GetCurrentTaskUser();
                              if (VDBLanguageContext* context = user ? user->GetLanguageContext() : nullptr)
                                context->HideDebugWindow();
                              return area.SendText(bytes);
                            }) != 0;
}

// A ";" inside a text would end its field: it is doubled, as readers of the format expect.
std::u16string SyText(const VString& text) {
  std::u16string out;
  for (const char16_t unit : text.ToU16()) {
    out += unit;
    if (unit == u';') out += u';';
  }
  return out;
}

}  // namespace

bool IsReportViewerAvailable() {
  VQzPluginHost& host = VQzPluginHost::Get();
  const PluginCommandEntry* entry = host.GetEntry(host.FindAreaCommandByName(VString(kViewerAreaName)));
  VQzPluginList* list = GetHostPluginList();
  const VQzPlugin* plugin = entry && list ? list->GetPlugin(entry->pluginIndex) : nullptr;
  return plugin && plugin->fLoaded && plugin->fID == kViewerPluginID;
}

char SylkAlignment(sWORD justification) {
  if (justification == 1 || justification == 11) return 'C';
  if (justification == -1 || justification == 9) return 'R';
  return 'L';
}

SylkReport::SylkReport() {
  Append("ID;PQZREPORT;N;E");
  Record();
}

void SylkReport::Append(std::string_view ascii) {
  for (const char c : ascii) fText += char16_t(static_cast<unsigned char>(c));
}

void SylkReport::Record() { fText += u'\r'; }

void SylkReport::Format(sLONG key, const VString& format) {
  Append("P;P");
  const std::u16string units = format.ToU16();
  // A format number (a single character below 10) is written as its number.
  if (units.size() == 1 && units[0] < 10)
    Append(std::to_string(int(units[0])));
  else
    fText += SyText(format);
  Record();
  const sLONG index = sLONG(fFormats.size()) + 1;
  fFormats[key] = index;
}

void SylkReport::Font(sLONG key, const CQR_FontInfo& font) {
  Append("P;F");
  fText += SyText(font.fontName);
  Append(";M" + std::to_string(sLONG(font.size) * 20) + ";");
  if (font.style != 0) {
    Append("S");
    static constexpr struct {
      uBYTE bit;
      char letter;
    } kStyles[] = {{1, 'B'}, {2, 'I'}, {4, 'U'}, {8, 'O'}, {16, 'H'}};
    for (const auto& style : kStyles)
      if (font.style & style.bit) Append(std::string(1, style.letter));
  }
  Record();
  const sLONG index = sLONG(fFonts.size()) + 1;
  fFonts[key] = index;
}

void SylkReport::Position(sLONG x, sLONG y) {
  if (x != fLastX) Append("X" + std::to_string(x) + ";");
  if (y != fLastY) Append("Y" + std::to_string(y) + ";");
  fLastX = x;
  fLastY = y;
}

void SylkReport::CellFormat(sLONG x, sLONG y, sLONG formatKey, sLONG fontKey, char alignment) {
  Append("F;");
  Position(x, y);
  if (const auto format = fFormats.find(formatKey); formatKey != 0 && format != fFormats.end())
    Append("P" + std::to_string(format->second) + ";");
  if (const auto font = fFonts.find(fontKey); font != fFonts.end())
    Append("SM" + std::to_string(font->second) + std::string(1, alignment) + ";");
  Record();
}

void SylkReport::Cell(sLONG x, sLONG y, const VString& text) {
  Append("C;");
  Position(x, y);
  Append("K\"");
  fText += SyText(text);
  Append("\"");
  Record();
}

void SylkReport::End() {
  Append("E");
  Record();
}

CQR_TessaraOutput::CQR_TessaraOutput(CQR_Document* document, VString* target) : CQR_Output(document), fTarget(target) {}

CQR_TessaraOutput::~CQR_TessaraOutput() { delete fWriter; }

bool CQR_TessaraOutput::BeginOutput() {
  delete fWriter;
  fWriter = new SylkReport;
  fRow = fCell = 0;
  const std::vector<CQR_Column>& columns = fDocument->GetColumns();
  const sLONG levels = fDocument->GetLayout().kind == 1 ? 3 : fDocument->CountBreakLevels();
  for (size_t c = 0; c < columns.size(); ++c)
    if (!columns[c].hidden) fWriter->Format(sLONG(c + 1), columns[c].format);
  for (size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].hidden) continue;
    const sLONG n = sLONG(c + 1);
    fWriter->Font(TitleFontKey(n), fDocument->GetCellFont(n, -1));
    fWriter->Font(DetailFontKey(n), fDocument->GetCellFont(n, 1));
    for (sLONG k = 1; k <= levels; ++k) fWriter->Font(BreakFontKey(n, k), fDocument->GetCellFont(n, k + 1));
  }
  return true;
}

void CQR_TessaraOutput::EndOutput() {
  if (!fWriter) return;
  fWriter->End();
  fLastText = VString(std::u16string_view(fWriter->GetText()));
  if (fTarget)
    *fTarget = fLastText;
  else if ((fDocument->GetContinue() || fDocument->GetError().IsEmpty()) && !ShowInViewer(fLastText))  // a failed run shows nothing
    fDocument->Stop(VString("The report viewer could not show the report."));
  delete fWriter;
  fWriter = nullptr;
}

void CQR_TessaraOutput::BeginTitleLine() {
  if (!fWriter) return;
  fRow = fWriter->GetLastY() + 1;
  fCell = 0;
}

void CQR_TessaraOutput::PutTitleCell(const VString* title, const CQR_Column& column, sLONG, bool, bool) {
  if (!fWriter) return;
  ++fCell;
  const CQR_FontInfo font = fDocument->GetCellFont(column.number, -1);
  fWriter->CellFormat(fCell, fRow, 0, TitleFontKey(column.number), SylkAlignment(font.alignment));
  fWriter->Cell(fCell, fRow, title ? *title : VString());
}

void CQR_TessaraOutput::BeginLine(sLONG) { BeginTitleLine(); }

void CQR_TessaraOutput::PutCell(std::vector<VString> values, const CQR_Column& column, sLONG kind, bool repeated) {
  if (!fWriter) return;
  std::u16string text;
  if (!repeated && !values.empty())
    for (const char16_t unit : values.front().ToU16()) {
      // A line break inside the cell is the format's own escape.
      if (unit == u'\r')
        text += u"\x1B :";
      else
        text += unit;
    }
  ++fCell;
  const CQR_FontInfo font = fDocument->GetCellFont(column.number, kind < 2 ? 1 : kind);
  fWriter->CellFormat(fCell, fRow, column.number, DetailFontKey(column.number), SylkAlignment(font.alignment));
  fWriter->Cell(fCell, fRow, VString(std::u16string_view(text)));
}
