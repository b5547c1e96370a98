#include "reports/PrintLabels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "app/base/taskuser.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "reports/PrintFormRecords.h"
#include "reports/labels/LabelDocumentFile.h"
#include "reports/labels/LabelEditing.h"
#include "runtime/StandardFolder.h"
#include "reports/LabelEditor.h"
#include "reports/LabelPrinting.h"
#include "reports/labels/LabelDocument.h"
#include "reports/ReportFields.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

constexpr sLONG kLabelInset = 4;
// The standard folder kind of the database's own folder.
constexpr sLONG kLabelStructureFolder = 43;

bool Fail(VString* outError, const char* text) {
  if (outError) *outError = VString(text);
  return false;
}

}  // namespace

LabelFieldSheet& GetTableLabelFieldSheet(VDBTableContext* table) {
  static std::map<VDBQzTableProxy*, LabelFieldSheet> documents;
  return documents[table ? table->GetTableProxy() : nullptr];
}

void ImportLegacyRecordForPrinting(LabelDocument& document, const LegacyLabelRecord& record) {
  // The record keeps its print record in the older machines' order.
  std::vector<uBYTE> printRecord = record.printRecord;
  SwapPrintRecordBytes(printRecord.data());
  vuzorere::Handle copy = vuzorere::PrNewRecordFrom(printRecord.data());
  const bool made = copy != nullptr;
  const bool changed = made && vuzorere::PrValidate(copy);
  if (made) vuzorere::PrCopyRecord(copy, printRecord.data());
  vuzorere::PrDisposeRecord(copy);
  // Settings the printer had to change are not taken for the application's.
  if (record.printSettingsFlag == 1 && made && !changed) ReplacePrintRecord(printRecord.data(), false);
  ImportLegacyLabelRecord(document, record, made ? printRecord : std::vector<uBYTE>{}, MakeLabelEditorServices(nullptr));
}

std::string LabelDocumentPath(const VString& name) {
  std::filesystem::path path(name.ToUTF8());
  if (path.is_relative()) {
    const std::filesystem::path folder =
        GetStandardFolder(kLabelStructureFolder, false, VQzDatabase::GetCurrentDatabase());
    if (folder.empty()) return std::string();
    path = folder / path;
  }
  return path.string();
}

LabelDocumentLoad LoadLabelDocumentForPrinting(const VString& name, LabelDocument& document, std::string* outPath,
                                               VString* outError) {
  if (name.IsEmpty() || name.EqualToString(VString(kLabelEditorName))) return LabelDocumentLoad::kShowEditor;
  const auto failed = [outError](const char* reason) {
    Fail(outError, reason);
    return LabelDocumentLoad::kFailed;
  };
  std::filesystem::path path = LabelDocumentPath(name);
  if (path.empty()) return LabelDocumentLoad::kShowEditor;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    // The extension the program adds is matched without regard to case: the editor saves
    // "NAME.qlb", older documents are "NAME.QLB".
    std::filesystem::path found;
    const std::string wanted = path.filename().string() + ".qlb";
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
      const std::string file = entry.path().filename().string();
      if (file.size() != wanted.size() || file.compare(0, wanted.size() - 4, wanted, 0, wanted.size() - 4) != 0) continue;
      std::string extension = file.substr(file.size() - 4);
      for (char& c : extension) c = char(std::tolower(uint8_t(c)));
      if (extension == ".qlb" && entry.is_regular_file(ignored)) {
        found = entry.path();
        break;
      }
    }
    if (found.empty()) {
      if (outError) *outError = VString(("The label document " + path.string() + " was not found.").c_str());
      return LabelDocumentLoad::kFailed;
    }
    path = found;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return failed("The label document cannot be read.");
  if (outPath) *outPath = path.string();
  // The older label settings are records of a fixed size, converted into a layout.
  LegacyLabelRecord legacy;
  if (ParseLegacyLabelRecord(bytes, legacy)) {
    ImportLegacyRecordForPrinting(document, legacy);
    return LabelDocumentLoad::kLoaded;
  }
  if (ReadLabelDocumentBytes(document, bytes) != 0)
    return failed("The file is not a label document.");
  return LabelDocumentLoad::kLoaded;
}

bool PrintLabelsWithOutputForm(VDBTableContext* table, bool noDialogs, VString* outError) {
  VRefPtr<VCurrentForm> form = TableFormOfSlot(table, 1);
  if (!form || !form->HasForm()) return Fail(outError, "There is no output form to print the labels with.");
  taskuser* user = GetCurrentTaskUser();
  VQzPrintManager* manager = VQzPrintManager::Get();
  FormPrintOptions options;
  options.noDialogs = noDialogs;
  // The form's own page setup, unless the settings were chosen for this run already.
  options.keepCurrentSettings = noDialogs || manager->IsProcessJobOpen() || manager->CurrentProcessState().fSettingsChanged;
  VString title;
  GetTableName(table->GetTableProxy(), title);
  // A table's first label record keeps no left margin.
  return PrintFormLabels(VQzDatabase::GetCurrentDatabase(), user ? user->GetLanguageContext() : nullptr, table, *form,
                         options, 0, title, outError);
}

bool PrintLabels(VDBTableContext* table, bool noDialogs, bool documentGiven, const VString& name, VString* outError) {
  if (!table) return Fail(outError, "There is no table to print labels of.");
  if (documentGiven && !name.IsEmpty() && !name.EqualToString(VString(kLabelEditorName))) {
    LabelDocument loaded;
    switch (LoadLabelDocumentForPrinting(name, loaded, nullptr, outError)) {
      case LabelDocumentLoad::kFailed: return false;
      case LabelDocumentLoad::kLoaded: return PrintLabelDocument(table, loaded, outError);
      case LabelDocumentLoad::kShowEditor: break;
    }
  }
  if (documentGiven && !name.IsEmpty()) {
    LabelDocument& document = GetLabelDocument();
    if (!RunLabelEditor(table, document, outError)) return false;
    VString title;
    GetTableName(table->GetTableProxy(), title);
    title += VString(" labels");
    return PrintLabelDocument(table, document, outError, &title);
  }
  if (!documentGiven && name.IsEmpty()) return PrintLabelsWithOutputForm(table, noDialogs, outError);
  LabelFieldSheet& document = GetTableLabelFieldSheet(table);
  if (document.fields.IsEmpty()) document.fields = AllFieldNames(table);
  // The PDF printer has no job dialog: the page setup of the print record applies as it is.
  (void)noDialogs;
  return PrintLabelFieldSheet(table, document, outError);
}

LabelDocument MakeLabelDocumentOfSheet(VDBTableContext* table, const LabelFieldSheet& sheet) {
  LabelDocument document;
  document.rows = sWORD(std::clamp<sLONG>(sheet.rows, 1, kLabelMaxCells));
  document.columns = sWORD(std::clamp<sLONG>(sheet.columns, 1, kLabelMaxCells));
  // The sheet is the printable page, divided evenly.
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  for (int side = 0; side < 4; ++side) {
    document.paper[size_t(side)] = vuzorere::PrReadWord(record, vuzorere::kPrPaperRect + 2 * side);
    document.page[size_t(side)] = vuzorere::PrReadWord(record, vuzorere::kPrPageRect + 2 * side);
  }
  document.MarginsFromPaper();
  document.labelWidth = sWORD((document.page[3] - document.page[1]) / document.columns);
  document.labelHeight = sWORD((document.page[2] - document.page[0]) / document.rows);
  LabelElement lines = LabelDocument::ScratchElement();
  lines.kind = kLabelFieldList;
  lines.bounds = {sWORD(kLabelInset), sWORD(kLabelInset), sWORD(document.labelHeight - kLabelInset),
                  sWORD(document.labelWidth - kLabelInset)};
  lines.fontName = MakeLabelName(VString("Arial"));
  lines.size = 10;
  const sWORD tableNumber = GetTableNumber(table->GetTableProxy());
  for (const sLONG field : ParseFieldList(table, sheet.fields, nullptr)) lines.fields.emplace_back(tableNumber, sWORD(-field));
  lines.fieldCount = sWORD(lines.fields.size());
  document.AddElement(lines);
  return document;
}

bool PrintLabelFieldSheet(VDBTableContext* table, const LabelFieldSheet& sheet, VString* outError) {
  if (!ValidateLabelFieldSheet(table, sheet, outError)) return false;
  VString name;
  GetTableName(table->GetTableProxy(), name);
  name += VString(" labels");
  return PrintLabelDocument(table, MakeLabelDocumentOfSheet(table, sheet), outError, &name);
}
