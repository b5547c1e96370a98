#include "reports/CQR_Printer_Output.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/CQR_Document.h"
#include "reports/PrintPreview.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr GReal kLineHeight = 14;

// The application's print manager: a job is one of its documents.
class CQRManagerSession : public CReportPrintSession {
 public:
  bool BeginJob(const VString& name, VString& outError) override {
    // Waits while another process prints, before touching anything of the session.
    if (!fManager->IsOwnedByCurrentProcess() && !fManager->OpenPrinting()) {
      outError = fManager->GetBusyText();
      return false;
    }
    // A job the process left open would take this report's pages.
    if (fManager->IsOwnedByCurrentProcess() && fManager->IsPageOpen()) fManager->EndPage();
    fManager->ClosePrintDocument();
    fManager->ClosePrinting();
    fManager->SetDocumentName(name);
    if (!fManager->OpenPrinting()) {
      outError = fManager->GetBusyText();
      return false;
    }
    return true;
  }
  bool NewPage() override { return fManager->BeginPage(); }
  VGraphicContext* RetainPainter() override { return fManager->RetainGraphicContext(); }
  void ClosePage() override { fManager->EndPage(); }
  bool IsInterrupted() const override { return fManager->GetPrintError() != 0; }
  bool EndJob(bool finished, VString& outError) override {
    if (!finished || IsInterrupted()) {
      const bool cancelled = fManager->GetPrintError() == kPrintAbortError;
      fManager->AbortPrinting();
      fManager->SetPrintError(0);
      if (!cancelled) outError = VString("Printing was interrupted.");
      return false;
    }
    fManager->ClosePrintDocument();
    const bool written = fManager->GetPrintError() == 0;
    fManager->ClosePrinting();
    fManager->SetPrintError(0);
    if (!written) {
      outError = GetDocumentWriteFailure();
      return false;
    }
    fPath = fManager->GetLastDocumentPath();
    return true;
  }
  std::string GetDocumentPath() const override { return fPath; }

 private:
  VQzPrintManager* fManager = VQzPrintManager::Get();
  std::string fPath;
};

// Pages drawn into pixels of the paper's size, shown once the job is finished.
class CQRPreviewSession : public CReportPrintSession {
 public:
  bool BeginJob(const VString& name, VString&) override {
    fName = name;
    const QzPageSetup setup = ReadPageSetup(VQzPrintManager::GetPrintRecord());
    fWidth = setup.landscape ? setup.paperHeight : setup.paperWidth;
    fHeight = setup.landscape ? setup.paperWidth : setup.paperHeight;
    return true;
  }
  bool NewPage() override {
    auto page = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(fWidth, fHeight, 72, true));
    if (!page) {
      fInterrupted = true;
      return false;
    }
    page->Clear(VColor(255, 255, 255));
    fPages.push_back(page);
    fPainter = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(page.Get()));
    if (fPainter) fPainter->BeginUsingContext();
    return true;
  }
  VGraphicContext* RetainPainter() override {
    if (fPainter) fPainter->Retain();
    return fPainter.Get();
  }
  void ClosePage() override {
    if (fPainter) fPainter->EndUsingContext();
    fPainter = nullptr;
  }
  bool IsInterrupted() const override { return fInterrupted; }
  bool EndJob(bool finished, VString& outError) override {
    if (!finished || fInterrupted) {
      outError = VString("The preview could not be made.");
      return false;
    }
    ShowPrintPreview(fName, std::move(fPages));
    return true;
  }

 private:
  VString fName;
  sLONG fWidth = 0, fHeight = 0;
  std::vector<VRefPtr<VDrawSurface>> fPages;
  VRefPtr<VGraphicContext> fPainter;
  bool fInterrupted = false;
};

}  // namespace

CQR_Printer_Output::CQR_Printer_Output(CQR_Document* document) : CQR_Output(document) {}

CQR_Printer_Output::~CQR_Printer_Output() = default;

CReportPrintSession* CQR_Printer_Output::CreatePrintSession() { return new CQRManagerSession; }

bool CQR_Printer_Output::BeginOutput() {
  if (fSession) EndOutput();
  fSession.reset(CreatePrintSession());
  fPageCount = 0;
  fFailed = false;
  fDocumentPath.clear();
  VString name = fDocument->GetTableName();
  name += VString(" report");
  VString error;
  if (!fSession || !fSession->BeginJob(name, error)) {
    fDocument->Stop(error.IsEmpty() ? VString("The report could not be printed.") : error);
    fSession.reset();
    return false;
  }
  const sWORD noMargins[4] = {-1, -1, -1, -1};
  GetPrintablePageRect(fArea, VQzPrintManager::GetPrintRecord(), noMargins);
  // Columns of a fixed width take it; the others share what is left.
  fShown.clear();
  for (const CQR_Column& column : fDocument->GetRunColumns()) fShown.push_back(&column);
  const GReal printable = GReal(fArea[3] - fArea[1]);
  GReal fixed = 0;
  size_t automatic = 0;
  for (const CQR_Column* column : fShown) {
    if (column->width >= 1)
      fixed += GReal(column->width);
    else
      ++automatic;
  }
  const GReal shared = automatic ? std::max<GReal>(20, (printable - fixed) / GReal(automatic)) : 0;
  fLefts.clear();
  fWidths.clear();
  GReal x = fArea[1];
  for (const CQR_Column* column : fShown) {
    fLefts.push_back(x);
    fWidths.push_back(column->width >= 1 ? GReal(column->width) : shared);
    x += fWidths.back();
  }
  return true;
}

void CQR_Printer_Output::EndOutput() {
  if (!fSession) return;
  if (fPageOpen) EndPage();
  fLineCells.clear();
  fLineOpen = false;
  VString error;
  if (fSession->EndJob(!fFailed && fPageCount > 0, error))
    fDocumentPath = fSession->GetDocumentPath();
  else if (error.IsEmpty())
    fDocument->Cancel();
  else
    fDocument->Stop(error);
  fSession.reset();
}

bool CQR_Printer_Output::BeginPage() {
  if (!fSession) return false;
  // The print settings' last page, or the output's own limit when it comes first.
  sLONG limit = GetPageLimit();
  const sLONG lastWanted = vuzorere::PrReadWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage);
  if (lastWanted > 0 && (limit <= 0 || lastWanted < limit)) limit = lastWanted;
  if (limit > 0 && fPageCount >= limit) {
    // The last page wanted: the run ends there, without an error.
    fDocument->Stop(VString());
    return false;
  }
  if (!fSession->NewPage()) {
    fFailed = true;
    return false;
  }
  fPainter = VRefPtr<VGraphicContext>::Adopt(fSession->RetainPainter());
  if (!fPainter) {
    fSession->ClosePage();
    fFailed = true;
    return false;
  }
  ++fPageCount;
  fPageOpen = true;
  fLinesOnPage = 0;
  fY = fArea[0];
  SetReportFont(fPainter.Get());
  DrawBand(true);
  OnNewPage();
  return true;
}

void CQR_Printer_Output::EndPage() {
  if (!fPageOpen) return;
  DrawBand(false);
  fPainter = nullptr;
  fSession->ClosePage();
  fPageOpen = false;
  if (fSession->IsInterrupted()) fFailed = true;
}

namespace {

VColor ReportColor(sLONG bgr) { return VColor(uBYTE(bgr & 0xFF), uBYTE((bgr >> 8) & 0xFF), uBYTE((bgr >> 16) & 0xFF)); }

constexpr GReal kDefaultSize = 10;

}  // namespace

GReal CQR_Printer_Output::CellLineHeight(const CQR_Column* column, sLONG kind) const {
  const CQR_FontInfo* style = fDocument->FindCellStyle(column ? column->number : 0, kind);
  const GReal size = style && style->size > 0 ? GReal(std::min<sWORD>(style->size, 200)) : kDefaultSize;
  return std::ceil(size * 1.4);
}

GReal CQR_Printer_Output::UseCellStyle(const CQR_Column* column, sLONG kind) {
  const CQR_FontInfo* style = fDocument->FindCellStyle(column ? column->number : 0, kind);
  if (!style) {
    SetReportFont(fPainter.Get());
    return CellLineHeight(column, kind);
  }
  uLONG face = KFS_NORMAL;
  if (style->style & 1) face |= KFS_BOLD;
  if (style->style & 2) face |= KFS_ITALIC;
  if (style->style & 4) face |= KFS_UNDERLINE;
  const GReal size = style->size > 0 ? GReal(std::min<sWORD>(style->size, 200)) : kDefaultSize;
  auto font = VRefPtr<VFont>::Adopt(VFont::RetainFont(style->fontName.IsEmpty() ? VString("Arial") : style->fontName, face, size));
  if (!font) font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), face, size));
  if (font) fPainter->SetFont(font.Get());
  fPainter->SetTextColor(ReportColor(style->colors[0]));
  return CellLineHeight(column, kind);
}

GReal CQR_Printer_Output::ColumnWidth(const CQR_Column& column) const {
  const auto at = std::find(fShown.begin(), fShown.end(), &column);
  return at == fShown.end() ? 0 : fWidths[size_t(at - fShown.begin())];
}

std::vector<VString> CQR_Printer_Output::CellLines(const VString& value, GReal width) const {
  std::vector<VString> lines;
  const std::u16string_view text = value.View();
  const auto fits = [&](std::u16string_view piece) {
    return !fPainter || width < 1 || fPainter->GetTextWidth(VString(piece)) <= width;
  };
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view paragraph = text.substr(start, end - start);
    // Whole words while they fit, a word wider than the cell cut where it reaches the edge.
    bool cut = false;
    for (;;) {
      // A start twice as long each time until it no longer fits, then the longest that fits between
      // the last two: a line measures texts of about its own length, never the rest of a long
      // paragraph (which made a long text's wrapping quadratic).
      size_t fitting = 0, probe = 16;
      while (probe < paragraph.size() && fits(paragraph.substr(0, probe))) fitting = probe, probe *= 2;
      if (probe >= paragraph.size() && fits(paragraph)) break;
      size_t longest = std::max<size_t>(fitting, 1);
      for (size_t high = std::min(probe, paragraph.size()) - 1; longest < high;) {
        const size_t middle = (longest + high + 1) / 2;
        if (fits(paragraph.substr(0, middle)))
          longest = middle;
        else
          high = middle - 1;
      }
      const size_t blank = paragraph.substr(0, longest + 1).find_last_of(u' ');
      const size_t taken = blank != std::u16string_view::npos && blank > 0 ? blank : longest;
      lines.emplace_back(paragraph.substr(0, taken));
      paragraph.remove_prefix(taken);
      while (!paragraph.empty() && paragraph.front() == u' ') paragraph.remove_prefix(1);
      cut = true;
    }
    // What a cut leaves of nothing (blanks at the edge, a last character wider than the cell) is no line.
    if (!cut || !paragraph.empty()) lines.emplace_back(paragraph);
    if (end == text.size()) break;
    start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
  }
  return lines;
}

// The page header above the report's lines, the footer at the bottom of the page: three texts,
// left, centred and right.
void CQR_Printer_Output::DrawBand(bool header) {
  if (!fPainter) return;
  const CQR_HeaderFooter& band = header ? fDocument->GetLayout().header : fDocument->GetLayout().footer;
  const sLONG row = header ? -4 : -5;
  bool any = !band.picture.empty() && band.height > 0;
  for (const VString& text : band.texts) any = any || !text.IsEmpty();
  if (!any && band.height <= 0) return;
  const GReal line = UseCellStyle(nullptr, row);
  const GReal height = std::max<GReal>(GReal(std::max<sLONG>(0, band.height)), any ? line : 0);
  const GReal top = header ? fY : GReal(fArea[2]) - height;
  const GReal left = fArea[1], width = GReal(fArea[3] - fArea[1]);
  // The band's picture inside the band, left, centred or right as it was placed.
  const VPicture picture = ReportPicture(band.picture);
  if (!picture.IsEmpty() && height > 0) {
    const GReal w = GReal(picture.GetWidth()), h = GReal(picture.GetHeight());
    const GReal x = band.picturePosition == 2 ? left + (width - w) / 2 : band.picturePosition == 3 ? left + width - w : left;
    fPainter->SaveClip();
    fPainter->ClipRect(VRect(left, top, width, height));
    fPainter->DrawPicture(picture, VRect(x, top, w, h));
    fPainter->RestoreClip();
  }
  for (int i = 0; i < 3; ++i) {
    if (band.texts[i].IsEmpty()) continue;
    const VString text = ExpandBandText(band.texts[i], fPageCount);
    const GReal textWidth = fPainter->GetTextWidth(text);
    const GReal x = i == 0 ? left : i == 1 ? left + (width - textWidth) / 2 : left + width - textWidth;
    fPainter->DrawText(text, VPoint(x, top + line - 3));
  }
  if (header) fY += height;
  SetReportFont(fPainter.Get());
}

bool CQR_Printer_Output::IsPageFull(sLONG height) { return fY + GReal(height) > GReal(fArea[2]); }

bool CQR_Printer_Output::IsCancelled() { return fFailed || (fSession && fSession->IsInterrupted()); }

void CQR_Printer_Output::DrawCell(const std::vector<VString>& lines, const CQR_Column& column, sLONG kind, GReal height,
                                  bool title) {
  const auto at = std::find(fShown.begin(), fShown.end(), &column);
  if (at == fShown.end() || !fPainter) return;
  const size_t index = size_t(at - fShown.begin());
  const GReal left = fLefts[index], width = fWidths[index];
  const GReal line = UseCellStyle(&column, kind);
  const CQR_FontInfo* style = fDocument->FindCellStyle(column.number, kind);
  const sWORD alignment = style ? style->alignment : 0;
  // The background: the alternate colour on the first, third, fifth... line of a page when the
  // style has one; white is the paper's.
  sLONG fill = style ? style->colors[1] : 0xFFFFFF;
  if (!title && style && style->colors[2] != -1 && fLinesOnPage % 2 == 0) fill = style->colors[2];
  if (fill >= 0 && fill != 0xFFFFFF) {
    fPainter->SetFillColor(ReportColor(fill));
    fPainter->FillRect(VRect(left, fY, width, height));
  }
  fPainter->SaveClip();
  // A text longer than its column stops at the next one.
  fPainter->ClipRect(VRect(left, fY, width - 4, height));
  GReal baseline = fY + line - 3;
  for (const VString& shown : lines) {
    const GReal textWidth = alignment == 11 || alignment == 9 ? fPainter->GetTextWidth(shown) : 0;
    const GReal x =
        alignment == 11 ? left + (width - 4 - textWidth) / 2 : alignment == 9 ? left + width - 4 - textWidth : left;
    fPainter->DrawText(shown, VPoint(x, baseline));
    baseline += line;
  }
  fPainter->RestoreClip();
  // The cell's borders: left, top, right and bottom (the two inner lines are the editor's).
  if (const auto* lines = fDocument->FindCellLines(column.number, kind)) {
    const GReal right = left + width, bottom = fY + height;
    const GReal edges[6][4] = {{left, fY, left, bottom}, {left, fY, right, fY}, {0, 0, 0, 0},
                               {0, 0, 0, 0},             {right, fY, right, bottom}, {left, bottom, right, bottom}};
    for (size_t i = 0; i < lines->size(); ++i) {
      if ((*lines)[i].thickness <= 0 || i == 2 || i == 3) continue;
      fPainter->SetLineWidth(GReal((*lines)[i].thickness));
      fPainter->SetLineColor(ReportColor((*lines)[i].color));
      fPainter->DrawLine(edges[i][0], edges[i][1], edges[i][2], edges[i][3]);
    }
  }
  SetReportFont(fPainter.Get());
}

void CQR_Printer_Output::PutTitleCell(const VString* title, const CQR_Column& column, sLONG kind, bool first, bool) {
  if (!fPageOpen || !title) return;
  if (first) fTitleHeight = 0;
  const GReal height = CellLineHeight(&column, kind);
  fTitleHeight = std::max(fTitleHeight, height);
  DrawCell({*title}, column, kind, height, true);
}

void CQR_Printer_Output::EndTitleLine() { fY += std::max<GReal>(fTitleHeight, kLineHeight); }

void CQR_Printer_Output::BeginLine(sLONG kind) {
  fLineCells.clear();
  fLineOpen = true;
  fSpacing = kind >= 2 ? fDocument->GetBreakSpacing(kind - 2) : 0;
}

void CQR_Printer_Output::AddSpace(sLONG points) { fY += GReal(std::max<sLONG>(0, points)); }

void CQR_Printer_Output::PutCell(std::vector<VString> values, const CQR_Column& column, sLONG kind, bool repeated) {
  if (!fLineOpen) return;
  fLineCells.push_back({&column, kind, std::move(values), repeated});
}

std::vector<CQR_Printer_Output::WrappedCell> CQR_Printer_Output::WrapLineCells() {
  std::vector<WrappedCell> wrapped;
  for (const auto& cell : fLineCells) {
    // Each value's lines as the cell's font wraps them: a text of several lines, or wider than
    // its column, goes on over the lines below.
    if (fPainter) UseCellStyle(cell.column, cell.kind);
    WrappedCell lines{{}, CellLineHeight(cell.column, cell.kind)};
    for (const VString& value : cell.repeated && fLinesOnPage > 0 ? std::vector<VString>() : cell.values)
      for (VString& line : CellLines(value, ColumnWidth(*cell.column) - 4)) lines.lines.push_back(std::move(line));
    wrapped.push_back(std::move(lines));
  }
  if (fPainter) SetReportFont(fPainter.Get());
  return wrapped;
}

sLONG CQR_Printer_Output::GetLineHeight() {
  GReal height = kLineHeight;
  for (const WrappedCell& cell : WrapLineCells())
    height = std::max(height, cell.lineHeight * GReal(std::max<size_t>(1, cell.lines.size())));
  return sLONG(height);
}

void CQR_Printer_Output::EndLine() {
  if (!fLineOpen) return;
  const std::vector<WrappedCell> wrapped = WrapLineCells();
  const std::vector<LineCell> cells = std::move(fLineCells);
  fLineCells.clear();
  fLineOpen = false;
  // A row taller than what is left of the page goes on over the next pages, below their titles,
  // each page taking the lines of every cell that fit above the footer.
  std::vector<size_t> from(cells.size(), 0);
  for (bool first = true; fPageOpen; first = false) {
    const GReal bottom = GReal(fArea[2]) - GReal(std::max<sLONG>(0, fDocument->GetLayout().footer.height));
    std::vector<size_t> to(cells.size());
    GReal height = first ? kLineHeight : 0;
    bool rest = false, any = false;
    for (size_t i = 0; i < cells.size(); ++i) {
      const size_t left = wrapped[i].lines.size() - from[i];
      const size_t room = size_t(std::max<GReal>(0, std::floor((bottom - fY) / wrapped[i].lineHeight)));
      to[i] = from[i] + std::min(left, room);
      rest = rest || to[i] < wrapped[i].lines.size();
      any = any || to[i] > from[i];
    }
    // A page that takes no line of the row even when it holds nothing else gets its lines cut.
    if (rest && !any && fLinesOnPage == 0)
      for (size_t i = 0; i < cells.size(); ++i) to[i] = wrapped[i].lines.size(), rest = false;
    for (size_t i = 0; i < cells.size(); ++i)
      height = std::max(height, wrapped[i].lineHeight * GReal(std::max<size_t>(first && !rest ? 1 : 0, to[i] - from[i])));
    if (!rest || any) {
      for (size_t i = 0; i < cells.size(); ++i)
        DrawCell({wrapped[i].lines.begin() + sLONG(from[i]), wrapped[i].lines.begin() + sLONG(to[i])}, *cells[i].column,
                 cells[i].kind, height);
      fY += height;
      ++fLinesOnPage;
    }
    if (rest) {
      from = to;
      if (!fDocument->ContinueOnNextPage()) break;
      continue;
    }
    // A new page after the line: what follows does not fit.
    if (fSpacing >= CQR_Document::kPageBreakSpacing)
      fY = std::max<GReal>(fY, GReal(fArea[2]) + 1);
    else
      AddSpace(fSpacing < 0 ? sLONG(height) * fSpacing / -100 : fSpacing);
    break;
  }
}

CQR_PrinterPreviewOutput::CQR_PrinterPreviewOutput(CQR_Document* document) : CQR_Printer_Output(document) {}

CReportPrintSession* CQR_PrinterPreviewOutput::CreatePrintSession() { return new CQRPreviewSession; }
