#include "reports/CQR_Printer_Output.h"

#include <algorithm>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/CQR_Document.h"
#include "reports/PrintPreview.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr GReal kLineHeight = 14;
constexpr GReal kBaselineOffset = kLineHeight - 3;

// The application's print manager: a job is one of its documents.
class CQRManagerSession : public CReportPrintSession {
 public:
  bool BeginJob(const VString& name, VString&) override {
    // A job the process left open would take this report's pages.
    if (fManager->IsOwnedByCurrentProcess() && fManager->IsPageOpen()) fManager->EndPage();
    fManager->ClosePrintDocument();
    fManager->ClosePrinting();
    fManager->SetDocumentName(name);
    fManager->OpenPrinting();
    return true;
  }
  bool NewPage() override { return fManager->BeginPage(); }
  VGraphicContext* RetainPainter() override { return fManager->RetainGraphicContext(); }
  void ClosePage() override { fManager->EndPage(); }
  bool IsInterrupted() const override { return fManager->GetPrintError() != 0; }
  bool EndJob(bool finished, VString& outError) override {
    if (!finished || IsInterrupted()) {
      fManager->AbortPrinting();
      fManager->SetPrintError(0);
      outError = VString("Printing was interrupted.");
      return false;
    }
    fManager->ClosePrintDocument();
    const bool written = fManager->GetPrintError() == 0;
    fManager->ClosePrinting();
    fManager->SetPrintError(0);
    if (!written) {
      outError = VString("The report could not be printed.");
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
  fShown.clear();
  for (const CQR_Column& column : fDocument->GetColumns())
    if (!column.hidden) fShown.push_back(&column);
  fColumnWidth = fShown.empty() ? 0 : GReal(fArea[3] - fArea[1]) / GReal(fShown.size());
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
  else
    fDocument->Stop(error);
  fSession.reset();
}

bool CQR_Printer_Output::BeginPage() {
  if (!fSession) return false;
  if (GetPageLimit() > 0 && fPageCount >= GetPageLimit()) {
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
  fY = fArea[0];
  SetReportFont(fPainter.Get());
  OnNewPage();
  return true;
}

void CQR_Printer_Output::EndPage() {
  if (!fPageOpen) return;
  fPainter = nullptr;
  fSession->ClosePage();
  fPageOpen = false;
  if (fSession->IsInterrupted()) fFailed = true;
}

bool CQR_Printer_Output::IsPageFull(sLONG height) { return fY + GReal(height) > GReal(fArea[2]); }

bool CQR_Printer_Output::IsCancelled() { return fFailed || (fSession && fSession->IsInterrupted()); }

void CQR_Printer_Output::DrawCell(const std::vector<VString>& values, const CQR_Column& column, GReal height) {
  const auto at = std::find(fShown.begin(), fShown.end(), &column);
  if (at == fShown.end() || !fPainter) return;
  const GReal left = fArea[1] + GReal(at - fShown.begin()) * fColumnWidth;
  fPainter->SaveClip();
  // A text longer than its column stops at the next one.
  fPainter->ClipRect(VRect(left, fY, fColumnWidth - 4, height));
  GReal baseline = fY + kBaselineOffset;
  for (const VString& value : values) {
    fPainter->DrawText(value, VPoint(left, baseline));
    baseline += kLineHeight;
  }
  fPainter->RestoreClip();
}

void CQR_Printer_Output::PutTitleCell(const VString* title, const CQR_Column& column, sLONG, bool, bool) {
  if (fPageOpen && title) DrawCell({*title}, column, kLineHeight);
}

void CQR_Printer_Output::EndTitleLine() { fY += kLineHeight; }

void CQR_Printer_Output::BeginLine(sLONG) {
  fLineCells.clear();
  fLineOpen = true;
}

void CQR_Printer_Output::PutCell(std::vector<VString> values, const CQR_Column& column, sLONG, bool repeated) {
  if (!fLineOpen) return;
  if (repeated) values.clear();
  fLineCells.emplace_back(&column, std::move(values));
}

sLONG CQR_Printer_Output::GetLineHeight() {
  size_t lines = 1;
  for (const auto& cell : fLineCells) lines = std::max(lines, cell.second.size());
  return sLONG(kLineHeight) * sLONG(lines);
}

void CQR_Printer_Output::EndLine() {
  if (!fLineOpen) return;
  const GReal height = GReal(GetLineHeight());
  if (fPageOpen) {
    for (const auto& [column, values] : fLineCells) DrawCell(values, *column, height);
    fY += height;
  }
  fLineCells.clear();
  fLineOpen = false;
}

CQR_PrinterPreviewOutput::CQR_PrinterPreviewOutput(CQR_Document* document) : CQR_Printer_Output(document) {}

CReportPrintSession* CQR_PrinterPreviewOutput::CreatePrintSession() { return new CQRPreviewSession; }
