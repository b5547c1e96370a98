#pragma once
// The report on pages. CQR_Printer_Output lays out the lines (a title row heading every page, a
// line per record, columns sharing the printable width) and draws them through a print session:
// the application's print manager, whose printer writes PDF documents. CQR_PrinterPreviewOutput
// is the same layout drawn into pages kept in memory and shown in a preview.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/PictorTypes.h"
#include "reports/CQR_Output.h"

namespace nexa {
class VGraphicContext;
}

// One print job: pages begun and closed in order, each with its drawing context (in points).
class CReportPrintSession {
 public:
  virtual ~CReportPrintSession() = default;
  // False, with the reason, when the job cannot start.
  virtual bool BeginJob(const nexa::VString& name, nexa::VString& outError) = 0;
  virtual bool NewPage() = 0;
  // Retained; null when the page has none.
  virtual nexa::VGraphicContext* RetainPainter() = 0;
  virtual void ClosePage() = 0;
  virtual bool IsInterrupted() const = 0;
  // A finished job is delivered, another thrown away; false, with the reason, when a finished
  // job could not be delivered.
  virtual bool EndJob(bool finished, nexa::VString& outError) = 0;
  // The file the job was written to (empty when none).
  virtual std::string GetDocumentPath() const { return std::string(); }
};

class CQR_Printer_Output : public CQR_Output {
 public:
  explicit CQR_Printer_Output(CQR_Document* document);
  ~CQR_Printer_Output() override;

  bool IsPageFull(nexa::sLONG height) override;
  bool BeginOutput() override;
  void EndOutput() override;
  bool BeginPage() override;
  void EndPage() override;
  QZ_REPORT_LINE_OVERRIDES;
  nexa::sLONG GetLineHeight() override;
  void AddSpace(nexa::sLONG points) override;
  void EndLine() override;
  nexa::sLONG GetCommandNumber() const override { return kQRPrinterOutputCommand; }
  bool IsCancelled() override;

  // What the last job wrote: its file (empty for a preview) and its pages.
  const std::string& GetDocumentPath() const { return fDocumentPath; }
  nexa::sLONG GetPageCount() const { return fPageCount; }

 protected:
  virtual CReportPrintSession* CreatePrintSession();
  virtual void OnNewPage() {}
  // The pages a job may have; 0 for no limit.
  virtual nexa::sLONG GetPageLimit() const { return 0; }

 private:
  // The lines given one below the other in the cell of that height at the current y.
  void DrawCell(const std::vector<nexa::VString>& lines, const CQR_Column& column, nexa::sLONG kind, nexa::GReal height,
                bool title = false);
  // The font and colour of a cell, and the height of one of its lines.
  nexa::GReal UseCellStyle(const CQR_Column* column, nexa::sLONG kind);
  nexa::GReal CellLineHeight(const CQR_Column* column, nexa::sLONG kind) const;
  // The lines a value shows in a cell that many points wide, in the painter's font: its own
  // lines, each wrapped at the width.
  std::vector<nexa::VString> CellLines(const nexa::VString& value, nexa::GReal width) const;
  // The width of the shown column (0 when it is not shown).
  nexa::GReal ColumnWidth(const CQR_Column& column) const;
  void DrawBand(bool header);

  std::unique_ptr<CReportPrintSession> fSession;
  nexa::VRefPtr<nexa::VGraphicContext> fPainter;
  // The printable area (top, left, bottom, right) and the shown columns across it.
  nexa::sWORD fArea[4] = {0, 0, 0, 0};
  std::vector<const CQR_Column*> fShown;
  std::vector<nexa::GReal> fLefts, fWidths;  // of the shown columns
  nexa::GReal fY = 0;
  nexa::sLONG fPageCount = 0;
  nexa::sLONG fLinesOnPage = 0;  // lines ended on the page, titles aside
  bool fFailed = false;
  bool fLineOpen = false;
  nexa::sLONG fSpacing = 0;  // after the line begun: points, or a negative percentage of its height
  struct LineCell {
    const CQR_Column* column;
    nexa::sLONG kind;
    std::vector<nexa::VString> values;
    bool repeated;  // shown only on the first line of a page
  };
  std::vector<LineCell> fLineCells;
  struct WrappedCell {
    std::vector<nexa::VString> lines;
    nexa::GReal lineHeight;
  };
  // The lines of the line cells, each in its cell's font; a repeated value only on the first
  // line of a page.
  std::vector<WrappedCell> WrapLineCells();
  nexa::GReal fTitleHeight = 0;
  std::string fDocumentPath;
};

class CQR_PrinterPreviewOutput : public CQR_Printer_Output {
 public:
  // More pages are not previewed: each is kept as pixels.
  static constexpr nexa::sLONG kMaxPreviewPages = 100;
  explicit CQR_PrinterPreviewOutput(CQR_Document* document);

 protected:
  CReportPrintSession* CreatePrintSession() override;
  nexa::sLONG GetPageLimit() const override { return kMaxPreviewPages; }
};
