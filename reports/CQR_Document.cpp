#include "reports/CQR_Document.h"

#include <new>

#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "reports/CQR_Output.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/ReportFields.h"

using namespace nexa;

CQR_Document::CQR_Document(VDBTableContext* table, CQR_BuilderPlugin* owner)
    : fTable(table), fOwner(owner), fOutput(std::make_unique<CQR_Printer_Output>(this)) {
  if (fTable && fTable->GetTableProxy()) fTableNumber = ::GetTableNumber(fTable->GetTableProxy());
}

CQR_Document::~CQR_Document() = default;

VString CQR_Document::GetTableName() const {
  VString name;
  if (fTable && fTable->GetTableProxy()) ::GetTableName(fTable->GetTableProxy(), name);
  return name;
}

bool CQR_Document::SetTableNumber(sLONG table) {
  VDBBaseContext* base = fBase ? fBase : (fTable ? fTable->GetBaseContext() : nullptr);
  VDBTableContext* context = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  if (!context) return false;
  fBase = base;
  fTable = context;
  fTableNumber = table;
  ResolveColumnFields();
  return true;
}

void CQR_Document::UseBaseContext(VDBBaseContext* base) {
  fBase = base;
  fTable = base && fTableNumber > 0 ? base->GetTableContextByNumber(fTableNumber, true) : nullptr;
}

void CQR_Document::SetKind(sLONG kind) {
  fColumns.clear();
  fLayout.kind = kind == 1 ? 1 : 0;
  fLayout.sortLevels.clear();
  fLayout.levelValues.clear();
  fLayout.cells.clear();
  fLayout.lines.clear();
  fLayout.rowFlags.clear();
  if (fLayout.kind == 1) fColumns.resize(3);
}

sLONG CQR_Document::FieldOfData(const VString& data) const {
  std::string text = data.ToUTF8();
  // "[Table]field": the field of the document's table only.
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || VString(text.substr(1, close - 1).c_str()).ToUTF8() != GetTableName().ToUTF8()) return 0;
    text = text.substr(close + 1);
  }
  if (text.empty() || text.find(',') != std::string::npos || !fTable) return 0;
  const std::vector<sLONG> fields = ParseFieldList(fTable, VString(text.c_str()), nullptr);
  return fields.size() == 1 ? fields.front() : 0;
}

void CQR_Document::ResolveColumnFields() {
  for (CQR_Column& column : fColumns)
    if (!column.data.IsEmpty()) column.field = FieldOfData(column.data);
}

void CQR_Document::SetOutput(std::unique_ptr<CQR_Output> output) { fOutput = std::move(output); }

void CQR_Document::Stop(const VString& reason) {
  fContinue = false;
  if (fError.IsEmpty()) fError = reason;
}

bool CQR_Document::IsReadyToRun() const {
  if (!fTable || !fOutput || fColumns.empty() || fTable->GetSelectionCount() <= 0) return false;
  for (const CQR_Column& column : fColumns)
    if (!column.hidden) return true;
  return false;
}

void CQR_Document::Run() {
  fError.Clear();
  fContinue = true;
  if (fRunning) return Stop(VString("The report is already running."));
  if (!IsReadyToRun()) {
    // A preview whose output could not be made has nothing to say beyond that.
    if (!fOutput) return Stop(VString("The report has no output."));
    if (fTable && fTable->GetSelectionCount() <= 0) return Stop(VString("The selection has no records to report on."));
    return Stop(VString("The report has no column to show."));
  }
  fRunning = true;
  const sLONG kept = fTable->GetSelectedRecordIndex();
  const sLONG count = fTable->GetSelectionCount();
  fCurrentRecord = 0;
  if (fOutput->BeginOutput()) {
    if (!fOutput->IsCancelled()) OutputListBody(count);
    if (fOutput->IsPageOpen()) fOutput->EndPage();
  }
  fOutput->EndOutput();
  RestoreSelectedRecord(fTable, kept);
  ++fRunCount;
  fRunning = false;
}

void CQR_Document::RunPreview() {
  std::unique_ptr<CQR_Output> kept = std::move(fOutput);
  const uBYTE keptFlag = fShowPrintDialog;
  fShowPrintDialog = 0;
  fOutput.reset(NewPreviewOutput());
  Run();
  fShowPrintDialog = keptFlag;
  fOutput = std::move(kept);
}

CQR_Output* CQR_Document::NewPreviewOutput() { return new (std::nothrow) CQR_PrinterPreviewOutput(this); }

bool CQR_Document::BeginPageWithTitles() {
  if (!fOutput->BeginPage()) return false;
  fOutput->BeginTitleLine();
  const CQR_Column* first = nullptr;
  const CQR_Column* last = nullptr;
  for (const CQR_Column& column : fColumns)
    if (!column.hidden) {
      if (!first) first = &column;
      last = &column;
    }
  for (const CQR_Column& column : fColumns)
    if (!column.hidden) fOutput->PutTitleCell(&column.title, column, -1, &column == first, &column == last);
  fOutput->EndTitleLine();
  return true;
}

void CQR_Document::OutputListBody(sLONG count) {
  if (!BeginPageWithTitles()) return;
  for (sLONG record = 1; record <= count && fContinue && !fOutput->IsCancelled(); ++record) {
    fCurrentRecord = record;
    if (!LoadSelectedRecord(fTable, record - 1)) continue;
    fOutput->BeginLine(1);
    for (const CQR_Column& column : fColumns)
      if (!column.hidden) fOutput->PutCell({ReadFieldText(fTable, column.field)}, column, 1, false);
    // The first record's line goes on the first page whatever its height.
    if (record > 1 && fOutput->IsPageFull(fOutput->GetLineHeight())) {
      fOutput->EndPage();
      if (!BeginPageWithTitles()) break;
    }
    fOutput->EndLine();
  }
}
