#include "reports/CQR_BuilderPlugin.h"

#include <algorithm>
#include <filesystem>

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr GReal kLineHeight = 14;

VString TableName(VDBTableContext* table) {
  VString name;
  if (table && table->GetTableProxy()) GetTableName(table->GetTableProxy(), name);
  return name;
}

// Tabs and line ends inside a value would break the file's columns and lines.
std::string Cell(const VString& value) {
  std::string text = value.ToUTF8();
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace

CQR_BuilderPlugin::CQR_BuilderPlugin(VDBTableContext* table, const Options& options)
    : fTable(table), fOptions(options) {}

bool CQR_BuilderPlugin::Fail(const std::string& text) {
  fError = VString(text.c_str());
  return false;
}

bool CQR_BuilderPlugin::Run() {
  if (!fTable) return Fail("There is no table to report on.");
  const std::string defaultPath = GetUserDocumentsFolder() + "/" + TableName(fTable).ToUTF8() + ".txt";
  QzDialogTexts texts = {{"vColumns", AllFieldNames(fTable)},
                         {"vDestination", VString("1")},
                         {"vPath", VString(defaultPath.c_str())}};
  if (!RunReportDialog("QuickReport", texts)) return Fail("");
  sLONG destination = 0;
  if (!ParseDialogNumber(texts[1].second, destination) || (destination != kToPrinter && destination != kToTextFile))
    return Fail("The destination must be 1 (printer) or 2 (text file).");
  return RunReport(texts[0].second, Destination(destination), texts[2].second.ToUTF8());
}

bool CQR_BuilderPlugin::RunReport(const VString& columns, Destination destination, const std::string& textPath) {
  VString unknown;
  const std::vector<sLONG> fields = ParseFieldList(fTable, columns, &unknown);
  if (fields.empty())
    return Fail(unknown.IsEmpty() ? std::string("A report needs at least one column.")
                                  : "The table has no field \"" + unknown.ToUTF8() + "\".");
  if (destination == kToPrinter) return PrintReport(fields);
  if (textPath.empty()) return Fail("The report needs a file to write to.");
  const std::string text = BuildText(fields);
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(textPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (VFile(VFilePath(VString(textPath.c_str()))).SetContent(text.data(), text.size()) != VE_OK)
    return Fail("The report could not be written to " + textPath + ".");
  fOutputPath = textPath;
  return true;
}

std::string CQR_BuilderPlugin::BuildText(const std::vector<sLONG>& fields) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + Cell(FieldName(fTable, fields[i]));
  text += "\n";
  const sLONG kept = fTable->GetSelectedRecordIndex();
  const sLONG count = fTable->GetSelectionCount();
  for (sLONG index = 0; index < count; ++index) {
    if (!LoadSelectedRecord(fTable, index)) continue;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "\t" : "") + Cell(ReadFieldText(fTable, fields[i]));
    text += "\n";
  }
  RestoreSelectedRecord(fTable, kept);
  return text;
}

bool CQR_BuilderPlugin::PrintReport(const std::vector<sLONG>& fields) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (manager->IsOwnedByCurrentProcess() && manager->IsPageOpen()) manager->EndPage();
  manager->ClosePrintDocument();
  manager->ClosePrinting();
  VString document = TableName(fTable);
  document += VString(" report");
  manager->SetDocumentName(document);
  manager->OpenPrinting();
  const sWORD noMargins[4] = {-1, -1, -1, -1};
  sWORD area[4];
  GetPrintablePageRect(area, VQzPrintManager::GetPrintRecord(), noMargins);
  const GReal columnWidth = GReal(area[3] - area[1]) / GReal(fields.size());
  const sLONG linesPerPage = std::max<sLONG>(2, sLONG((area[2] - area[0]) / kLineHeight));
  const sLONG count = fTable->GetSelectionCount();
  const sLONG kept = fTable->GetSelectedRecordIndex();
  bool printed = true;
  sLONG index = 0;
  do {
    if (!manager->BeginPage()) {
      printed = false;
      break;
    }
    auto gc = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext());
    if (!gc) {
      printed = false;
      break;
    }
    // The column titles head every page.
    GReal baseline = area[0] + kLineHeight - 3;
    SetReportFont(gc.Get());
    auto drawLine = [&](auto&& textOf) {
      for (size_t i = 0; i < fields.size(); ++i) {
        const GReal left = area[1] + GReal(i) * columnWidth;
        gc->SaveClip();
        gc->ClipRect(VRect(left, baseline - kLineHeight, columnWidth - 4, kLineHeight + 4));
        gc->DrawText(textOf(fields[i]), VPoint(left, baseline));
        gc->RestoreClip();
      }
      baseline += kLineHeight;
    };
    drawLine([&](sLONG field) { return FieldName(fTable, field); });
    for (sLONG line = 1; line < linesPerPage && index < count; ++line, ++index)
      if (LoadSelectedRecord(fTable, index)) drawLine([&](sLONG field) { return ReadFieldText(fTable, field); });
    gc = nullptr;
    manager->EndPage();
    printed = manager->GetPrintError() == 0;
  } while (printed && index < count);
  RestoreSelectedRecord(fTable, kept);
  if (!printed) {
    manager->AbortPrinting();
    manager->SetPrintError(0);
    return Fail("Printing was interrupted.");
  }
  manager->ClosePrintDocument();
  const bool written = manager->GetPrintError() == 0;
  manager->ClosePrinting();
  manager->SetPrintError(0);
  if (!written) return Fail("The report could not be printed.");
  fOutputPath = manager->GetLastDocumentPath();
  return true;
}
