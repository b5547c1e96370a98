#include "reports/CQR_BuilderPlugin.h"

#include "database/VDBTableContext.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/ReportDialogs.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"
#include "runtime/QzProcessAPI.h"

#include <algorithm>
#include <string>
#include <map>

using namespace nexa;

namespace {

std::map<sLONG, CQR_BuilderPlugin*>& QrAreas() {
  static std::map<sLONG, CQR_BuilderPlugin*> areas;
  return areas;
}
struct QrOffscreenArea {
  std::unique_ptr<CQR_BuilderPlugin> area;
  sLONG process = 0;  // the process that made it; 0 when none ends it
};
std::map<sLONG, QrOffscreenArea>& QrOffscreenAreas() {
  static std::map<sLONG, QrOffscreenArea> areas;
  return areas;
}
VString gQrDefaultMethod, gQrDefaultDatabase;

// References run from 0x70000001 to 0x70000FFF and wrap, skipping those in use; 0 (no area) only
// when every one is taken.
sLONG gQrReferenceCounter = 0;
sLONG QrNewReference() {
  for (sLONG tries = 0; tries < CQR_BuilderPlugin::kAreaReferenceCount; ++tries) {
    gQrReferenceCounter = (gQrReferenceCounter + 1) & 0xFFF;
    if (gQrReferenceCounter == 0) gQrReferenceCounter = 1;
    const sLONG reference = CQR_BuilderPlugin::kFirstAreaReference - 1 + gQrReferenceCounter;
    if (QrAreas().count(reference) == 0) return reference;
  }
  return 0;
}

// The offscreen areas of a process go with it. One that another process is running now stays
// until deleted: its run still uses it.
void QrProcessEnded() {
  const sLONG process = CurrentProcessNumber();
  if (process <= 0) return;
  auto& areas = QrOffscreenAreas();
  for (auto at = areas.begin(); at != areas.end();) {
    if (at->second.process != process) {
      ++at;
    } else if (at->second.area->GetDocument().IsRunning()) {
      at->second.process = 0;
      ++at;
    } else {
      at = areas.erase(at);
    }
  }
}

}  // namespace

CQR_BuilderPlugin::CQR_BuilderPlugin(VDBTableContext* table, const Options& options)
    : fReference(QrNewReference()), fOptions(options), fDocument(std::make_unique<CQR_Document>(table, this)) {
  if (fReference != 0) QrAreas()[fReference] = this;
}

CQR_BuilderPlugin::~CQR_BuilderPlugin() {
  if (fReference != 0) QrAreas().erase(fReference);
}

CQR_BuilderPlugin* CQR_BuilderPlugin::FindReportArea(sLONG reference) {
  const auto found = QrAreas().find(reference);
  return found == QrAreas().end() ? nullptr : found->second;
}

CQR_BuilderPlugin* CQR_BuilderPlugin::NewOffscreenArea(VDBTableContext* table) {
  AddProcessEndHook(QrProcessEnded);
  auto area = std::make_unique<CQR_BuilderPlugin>(table, Options());
  CQR_BuilderPlugin* made = area.get();
  QrOffscreenAreas()[made->fReference] = QrOffscreenArea{std::move(area), std::max<sLONG>(0, CurrentProcessNumber())};
  return made;
}

void CQR_BuilderPlugin::SetDefaultCommandMethod(const VString& method, const VString& database) {
  gQrDefaultMethod = method;
  gQrDefaultDatabase = database;
}

const VString& CQR_BuilderPlugin::GetEffectiveCommandMethod() const {
  return fCommandMethod.IsEmpty() ? gQrDefaultMethod : fCommandMethod;
}

const VString& CQR_BuilderPlugin::GetEffectiveCommandDatabase() const {
  return fCommandMethod.IsEmpty() ? gQrDefaultDatabase : fCommandDatabase;
}

bool CQR_BuilderPlugin::DeleteOffscreenArea(sLONG reference) {
  const auto found = QrOffscreenAreas().find(reference);
  // A running report is still in use by its run.
  if (found == QrOffscreenAreas().end() || found->second.area->HasWindow() || found->second.area->GetDocument().IsRunning())
    return false;
  QrOffscreenAreas().erase(found);
  return true;
}

bool CQR_BuilderPlugin::Fail(const VString& text) {
  fError = text;
  return false;
}

bool CQR_BuilderPlugin::ApplyDialog(const VString& columns, const VString& destination, const VString& path) {
  sLONG kind = 0;
  if (!ParseDialogNumber(destination, kind) || (kind != kToPrinter && kind != kToTextFile))
    return Fail(VString("The destination must be 1 (printer) or 2 (text file)."));
  return SetUpDocument(columns, Destination(kind), path.ToUTF8());
}

bool CQR_BuilderPlugin::Run() {
  VDBTableContext* table = fDocument->GetTableContext();
  if (!table) return Fail(VString("There is no table to report on."));
  const std::string defaultPath = GetUserDocumentsFolder() + "/" + fDocument->GetTableName().ToUTF8() + ".txt";
  QzDialogTexts texts = {{"vColumns", AllFieldNames(table)},
                         {"vDestination", VString("1")},
                         {"vPath", VString(defaultPath.c_str())}};
  // Preview shows the report with the columns as they are in the dialog, which stays.
  const auto preview = [this](const std::string&, const QzDialogTexts& now) {
    if (ApplyDialog(now[0].second, now[1].second, now[2].second)) DoCommand(kPreviewCommand);
  };
  fWindow = true;
  const bool accepted = RunReportDialog("QuickReport", texts, {"bPreview"}, preview);
  fWindow = false;
  if (!accepted) return Fail(VString());
  return ApplyDialog(texts[0].second, texts[1].second, texts[2].second) && DoCommand(kRunCommand);
}

bool CQR_BuilderPlugin::SetUpDocument(const VString& columns, Destination destination, const std::string& textPath) {
  fError.Clear();
  VDBTableContext* table = fDocument->GetTableContext();
  VString unknown;
  const std::vector<sLONG> fields = ParseFieldList(table, columns, &unknown);
  if (fields.empty())
    return Fail(unknown.IsEmpty() ? VString("A report needs at least one column.")
                                  : VString(("The table has no field \"" + unknown.ToUTF8() + "\".").c_str()));
  std::vector<CQR_Column>& shown = fDocument->GetColumns();
  fDocument->SetKind(0);  // the editor makes list reports
  shown.clear();
  for (sLONG field : fields) {
    CQR_Column column;
    column.title = FieldName(table, field);
    column.field = field;
    column.data = column.title;
    shown.push_back(column);
  }
  fDocument->SetOutput(
      NewReportOutput(fDocument.get(), destination == kToPrinter ? kQRPrinterOutputCommand : kQRFileOutputCommand, textPath));
  return true;
}

bool CQR_BuilderPlugin::RunStoredReport(VDBTableContext* table, const std::string& bytes, bool noDialog,
                                        const VString& method, const VString& database, VString* outError) {
  CQR_BuilderPlugin report(table, Options());
  VString reason;
  // The report runs on the table it is asked for, whatever table it was stored with.
  const sLONG number = report.fDocument->GetTableNumber();
  if (!ReadStoredReport(*report.fDocument, bytes, &reason)) {
    if (outError) *outError = reason;
    return false;
  }
  if (number > 0) report.fDocument->SetTableNumber(number);
  if (noDialog) report.fDocument->SetShowPrintDialog(false);
  if (!method.IsEmpty()) report.SetCommandMethod(method, database);
  const bool done = report.DoCommand(kRunCommand);
  if (!done && outError) *outError = report.GetError();
  return done;
}

bool CQR_BuilderPlugin::RunReport(const VString& columns, Destination destination, const std::string& textPath) {
  return SetUpDocument(columns, destination, textPath) && DoCommand(kRunCommand);
}

bool CQR_BuilderPlugin::DoCommand(sLONG command) {
  fError.Clear();
  if (command >= kFirstPartCommand && command <= kLastPartCommand) {
    sLONG& shown = fDocument->GetLayout().editorOptions[command - kFirstPartCommand];
    shown = shown ? 0 : 1;
    return true;
  }
  // A running report keeps the output it writes to.
  const bool outputCommand = command == kQRPrinterOutputCommand || command == kQRFileOutputCommand || command == kQRHTMLOutputCommand;
  if (outputCommand && fDocument->IsRunning()) return Fail(VString("The report is running."));
  if (outputCommand) {
    const char* extension = command == kQRFileOutputCommand ? ".txt" : ".html";
    const std::string path = command == kQRPrinterOutputCommand
                                 ? std::string()
                                 : GetUserDocumentsFolder() + "/" + fDocument->GetTableName().ToUTF8() + extension;
    fDocument->SetOutput(NewReportOutput(fDocument.get(), command, path));
    return true;
  }
  if (command == kPreviewCommand) {
    fDocument->RunPreview();
  } else if (command == kRunCommand) {
    fDocument->Run();
    if (fDocument->GetError().IsEmpty()) {
      CQR_Output* output = fDocument->GetOutput();
      if (auto* printer = dynamic_cast<CQR_Printer_Output*>(output)) {
        fOutputPath = printer->GetDocumentPath();
      } else if (output) {
        VString name;
        output->GetDestinationName(name);
        fOutputPath = name.ToUTF8();
      }
    }
  } else {
    return false;
  }
  if (!fDocument->GetError().IsEmpty()) return Fail(fDocument->GetError());
  return true;
}

bool CQR_BuilderPlugin::IsCommandEnabled(sLONG command) const {
  if (command >= kFirstPartCommand && command <= kLastPartCommand) return true;
  switch (command) {
    case kPreviewCommand:
    case kRunCommand: return fDocument->IsReadyToRun() && !fDocument->IsRunning();
    case kQRPrinterOutputCommand:
    case kQRFileOutputCommand:
    case kQRHTMLOutputCommand: return !fDocument->IsRunning();
    default: return false;
  }
}

VString CQR_BuilderPlugin::GetCommandTitle(sLONG command) {
  static const char* const kParts[] = {"Column Titles", "Detail", "Totals", "Header", "Footer"};
  if (command >= kFirstPartCommand && command <= kLastPartCommand) return VString(kParts[command - kFirstPartCommand]);
  switch (command) {
    case kPreviewCommand: return VString("Preview");
    case kRunCommand: return VString("Run");
    case kQRPrinterOutputCommand: return VString("Printer");
    case kQRFileOutputCommand: return VString("Disk File");
    case 2503: return VString("Report Viewer");
    case kQRHTMLOutputCommand: return VString("HTML File");
    default: return VString();
  }
}
