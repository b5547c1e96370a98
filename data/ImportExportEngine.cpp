#include "data/ImportExportEngine.h"

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "data/IE_Settings.h"
#include "data/ODBC_IE.h"
#include "data/TEXT_IE.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fundus/VFilePath.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

const char* const kIEExtensions[] = {".txt", ".txt", ".dif", ".slk", ".dbf", ".qie", ".xml"};

bool DialogsNotAvailable(VString& outMessage) {
  outMessage = VString("The import and export dialogs are not available yet.");
  return false;
}

}  // namespace

std::string ChooseImportExportDocument(bool save, int format) {
  std::vector<nexa::VFilePath> paths;
  VString name;
  GetLocalizedStringOrDefault(name, VString("My Export"), "My Export");
  const char* extension = format >= 0 && format <= 6 ? kIEExtensions[format] : ".txt";
  if (save) name += VString(extension);
  VString types = save ? VString(extension + 1) : VString();
  if (!ShowFileDialog(nexa::VFilePath(), save ? name : VString(), types, VString(), save ? kFileDialogSave : 0, paths,
                      0) ||
      paths.empty()) {
    return std::string();
  }
  return paths.front().GetPosixPathUTF8();
}

namespace {

bool FileExists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The delimiters of the legacy commands, from the process variables (tab and CR by default).
void ApplyDelimiterVariables(VDBLanguageContext* context, IE_Settings& settings) {
  sWORD field = 0;
  sWORD record = 0;
  GetDelimiterVariables(context, &field, &record);
  if (field == 0) field = 9;
  if (record == 0) record = 13;
  settings.fFieldDelimiter = {uint8_t(field), 0, 0, 0};
  settings.fRecordDelimiter = {uint8_t(record), 0, 0, 0};
  if (record != 13) settings.fPlatform = record == 10 ? 3 : 4;
}

// Settings naming a table the structure does not have, or no format there is, are refused before
// any file is read or written: read with defaults in their place, the run answered OK.
bool RefuseUnknownTableOrFormat(VDBLanguageContext* context, const nexa::VValueBag& bag, IE_Settings& settings) {
  VString text, word;
  if (bag.GetString(VString("format"), word) && !word.IsEmpty() && !IsImportExportFormatWord(word)) {
    text = VString("The settings name the format \"");
    text += word;
    text.AppendCString("\", which is none of text, fixed-text, DIFF, SYLK, DBF, QZ, XML and ODBC.");
  } else {
    const sLONG table = settings.GetTableNumber();
    VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
    if (table <= 0 || !base || settings.fCreateTable || base->GetTableContextByNumber(table, true)) return false;
    text = VString("The settings name table ");
    text.AppendLong(table);
    text.AppendCString(", which the structure does not have.");
  }
  settings.CreateEngine(context);
  settings.GetEngine()->ReportImportExportError(kIEError_Described, 255, &text);
  return true;
}

void ReportNoTable(VDBLanguageContext* context, IE_Settings& settings) {
  const VString text("The settings name no table.");
  IE reporter(context, &settings);
  reporter.ReportImportExportError(kIEError_Described, 255, &text);
}

bool RunExport(VDBLanguageContext* context, IE_Settings& settings, bool* outNothing) {
  IE* plain = settings.GetEngine();
  plain->PrepareRun();
  if (plain->GetRecordCountMagnitude() == 0 && outNothing) *outNothing = true;
  std::unique_ptr<IE> engine(NewEngineForFormat(settings.GetFormat(), context, &settings));
  if (!engine) return false;
  IE* raw = engine.get();
  settings.SetEngine(std::move(engine));
  bool ok = raw->Export();
  return ok;
}

}  // namespace

bool ExportTableDocument(VDBLanguageContext* context, const std::string& file, sLONG table, int format,
                         VString& ioPath, VString& outMessage) {
  IE_Settings settings(sWORD(table), false);
  settings.fEncoding.Clear();
  settings.SetFormat(format);
  settings.fAllRecords = false;
  ApplyDelimiterVariables(context, settings);
  std::string path = file.empty() ? ChooseImportExportDocument(true, format) : file;
  if (path.empty() || !settings.CreateEngineForFormat(context, VString(path), format)) {
    ioPath.Clear();
    return false;
  }
  if (!settings.ExportColumnsFromForm(context)) settings.AddAllTableFieldsToExport(context);
  IE* engine = settings.GetEngine();
  engine->PrepareRun();
  bool nothing = engine->GetRecordCountMagnitude() == 0;
  bool ok = engine->Export();
  if (nothing) ShowAlert(IEListText(441, 1, "There are no records to export."), 0);
  if (ok) {
    ioPath = VString(path);
  } else {
    ioPath.Clear();
  }
  (void)outMessage;
  return ok;
}

bool ImportTableDocument(VDBLanguageContext* context, const std::string& file, sLONG table, int format,
                         VString& ioPath, VString& outMessage) {
  (void)outMessage;
  if (file.empty() && ioPath.GetLength() > 0) {
    ioPath.Clear();
    return false;
  }
  std::string path = file.empty() ? ChooseImportExportDocument(false, format) : file;
  if (!FileExists(path)) {
    ioPath.Clear();
    return false;
  }
  IE_Settings settings(sWORD(table), true);
  settings.fEncoding.Clear();
  settings.SetFormat(format);
  ApplyDelimiterVariables(context, settings);
  if (!settings.CreateEngineForFormat(context, VString(path), format)) {
    ioPath.Clear();
    return false;
  }
  IE* engine = settings.GetEngine();
  if (engine->OpenImportFile() != 0) {
    ioPath.Clear();
    return false;
  }
  engine->AnalyseImportFile();
  if (engine->HasErrorBeenRaised()) {
    ioPath.Clear();
    return false;
  }
  if (!settings.ImportColumnsFromForm(context)) settings.BindImportColumnsToTableFields(context);
  bool ok = engine->Import();
  if (ok) {
    ioPath = VString(path);
  } else {
    ioPath.Clear();
  }
  return ok;
}

bool ImportDocumentWithSettings(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* bag,
                                bool show, VString& ioPath, VString& outMessage) {
  if (show) {
    ioPath.Clear();
    return DialogsNotAvailable(outMessage);
  }
  IE_Settings settings(0, true);
  std::string path = file;
  if (bag) {
    settings.LoadFromBag(*bag);
    if (RefuseUnknownTableOrFormat(context, *bag, settings)) {
      ioPath.Clear();
      return false;
    }
    if (path.empty() && !settings.GetFilePath().IsEmpty()) path = settings.GetFilePathUTF8();
  }
  if (path.empty()) path = ChooseImportExportDocument(false, settings.GetFormat());
  if (path.empty()) {
    ioPath.Clear();
    return false;
  }
  if (!settings.SetImportFile(context, VString(path), true, bag == nullptr)) {
    ioPath.Clear();
    return false;
  }
  if (bag) {
    // The document's options replace those the file suggested.
    int detected = settings.GetFormat();
    settings.LoadFromBag(*bag);
    settings.SetFilePath(VString(path));
    // A format the document names wins over the file's name and contents; a document naming none
    // reads the file as the kind it was recognised as (by its extension, then its contents), and
    // a file of lines that only look fixed-length as delimited text, as it always did.
    VString word;
    const bool named = bag->GetString(VString("format"), word) && !word.IsEmpty() && settings.GetFormat() <= kIE_XML;
    if (!named) settings.TakeFormatOfFile(detected == kIE_FixedText ? kIE_Text : detected);
    if (settings.GetFormat() != detected) {
      settings.DeleteImportColumns();
      settings.CreateEngineForFormat(context, VString(path), settings.GetFormat());
      if (auto* fixed = dynamic_cast<FxTEXT_IE*>(settings.GetEngine())) fixed->SetFormatNamed(named);
      settings.fXMLExpected = named;
      settings.fXMLErrorReported = false;
      const bool opened = settings.GetEngine() && settings.GetEngine()->OpenImportFile() == 0;
      settings.fXMLExpected = false;
      if (!opened) {
        // The file is not of the format the settings name: said, not a silent OK=0 (an XML
        // reader said so at the parse error's line and column).
        if (IE* engine = settings.GetEngine(); engine && !settings.fXMLErrorReported) {
          VString text(path.c_str());
          text.AppendCString(settings.GetFormat() == kIE_FixedText
                                 ? " is not fixed-length text: its lines are not all of one length"
                                 : " cannot be read in the format the settings name");
          engine->ReportImportExportError(kIEError_Described, 255, &text);
        }
        ioPath.Clear();
        return false;
      }
    } else {
      settings.SetFormat(detected);
    }
    settings.GetEngine()->ReleaseConverters();
    settings.DeleteImportColumns();
    settings.GetEngine()->AnalyseImportFile();
    // A file the analysis refused (its records cannot be told apart) is not imported at all.
    if (settings.GetEngine()->HasErrorBeenRaised()) {
      ioPath.Clear();
      return false;
    }
    if (bag->GetElementsCount(VString("field")) > 0) {
      settings.LoadImportFields(*bag);
    } else {
      settings.BindImportColumnsToTableFields(context);
    }
  } else {
    if (settings.GetEngine()->HasErrorBeenRaised()) {
      ioPath.Clear();
      return false;
    }
    settings.BindImportColumnsToTableFields(context);
  }
  if (settings.GetTableNumber() <= 0 && !settings.fCreateTable) {
    ioPath.Clear();
    ReportNoTable(context, settings);
    return false;
  }
  bool ok = settings.GetEngine()->Import();
  ioPath = ok ? VString(path) : VString();
  return ok;
}

bool ExportDocumentWithSettings(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* bag,
                                bool show, VString& ioPath, VString& outMessage) {
  if (show) {
    ioPath.Clear();
    return DialogsNotAvailable(outMessage);
  }
  IE_Settings settings(0, false);
  settings.CreateEngine(context);
  if (bag) {
    settings.LoadFromBag(*bag);
    if (RefuseUnknownTableOrFormat(context, *bag, settings)) {
      ioPath.Clear();
      return false;
    }
    settings.LoadExportFields(*bag);
  }
  if (settings.GetTableNumber() <= 0) {
    ioPath.Clear();
    ReportNoTable(context, settings);
    return false;
  }
  if (!file.empty()) settings.SetFilePath(VString(file));
  if (settings.GetExportColumns().empty()) settings.AddAllTableFieldsToExport(context);
  std::string path = settings.GetFilePathUTF8();
  if (path.empty()) path = ChooseImportExportDocument(true, settings.GetFormat());
  if (path.empty()) {
    ioPath.Clear();
    return false;
  }
  settings.SetFilePath(VString(path));
  // Settings naming no format write the kind the file's name says, as an import reads it.
  if (VString word; bag && !(bag->GetString(VString("format"), word) && !word.IsEmpty())) {
    if (const int format = ImportExportFormatOfExtension(path); format >= 0) settings.TakeFormatOfFile(format);
  }
  bool nothing = false;
  bool ok = RunExport(context, settings, &nothing);
  if (nothing) ShowAlert(IEListText(441, 1, "There are no records to export."), 0);
  ioPath = ok ? VString(path) : VString();
  return ok;
}

bool ImportODBCWithSettings(VDBLanguageContext* context, const VString& source, nexa::VValueBag* settings, bool show,
                            VString& outMessage) {
  if (show) return DialogsNotAvailable(outMessage);
  return ImportODBC(context, &source, settings, false);
}

bool ExportODBCWithSettings(VDBLanguageContext* context, const VString& source, nexa::VValueBag* settings, bool show,
                            VString& outMessage) {
  if (show) return DialogsNotAvailable(outMessage);
  return ExportODBC(context, &source, settings, false);
}
